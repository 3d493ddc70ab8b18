#!/usr/bin/env python3
"""Draws the front end's pictures (logo, banner, icons, mouse pointers) as PNG.

Run it from this folder to write them again; the PNG files are kept in the
repository so that a build needs no Python.
"""
import math
import struct
import zlib

PURPLE = (64, 0, 64, 255)
WHITE = (255, 255, 255, 255)
YELLOW = (255, 255, 0, 255)
GREEN = (0, 170, 80, 255)
LIGHT_GREEN = (120, 230, 140, 255)
GOLD = (220, 180, 60, 255)
GREY = (150, 150, 160, 255)
BLACK = (0, 0, 0, 255)
CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, width, height, ground=CLEAR):
        self.width, self.height = width, height
        self.pixels = [[ground] * width for _ in range(height)]

    def dot(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.dot(x, y, colour)

    def rounded_rect(self, x0, y0, x1, y1, radius, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                cx = min(max(x, x0 + radius), x1 - 1 - radius)
                cy = min(max(y, y0 + radius), y1 - 1 - radius)
                if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                    self.dot(x, y, colour)

    def disc(self, cx, cy, radius, colour):
        for y in range(int(cy - radius) - 1, int(cy + radius) + 2):
            for x in range(int(cx - radius) - 1, int(cx + radius) + 2):
                if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                    self.dot(x, y, colour)

    def ring(self, cx, cy, radius, width, colour):
        for y in range(int(cy - radius) - 1, int(cy + radius) + 2):
            for x in range(int(cx - radius) - 1, int(cx + radius) + 2):
                d = math.hypot(x - cx, y - cy)
                if radius - width <= d <= radius:
                    self.dot(x, y, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, colour)

    def polygon(self, points, colour):
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            crossings = []
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay <= y < by) or (by <= y < ay):
                    crossings.append(ax + (y - ay) * (bx - ax) / (by - ay))
            crossings.sort()
            for a, b in zip(crossings[::2], crossings[1::2]):
                for x in range(int(math.ceil(a)), int(math.floor(b)) + 1):
                    self.dot(x, y, colour)

    def save(self, name):
        raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(name, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def logo():
    # A green pharmacy cross in a white ring.
    c = Canvas(64, 64)
    c.disc(32, 32, 30, WHITE)
    c.disc(32, 32, 26, PURPLE)
    c.rect(26, 12, 38, 52, GREEN)
    c.rect(12, 26, 52, 38, GREEN)
    c.rect(28, 14, 36, 50, LIGHT_GREEN)
    c.rect(14, 28, 50, 36, LIGHT_GREEN)
    c.save("logo.png")


def banner():
    # A band that fades from purple to green, with a thin gold rule.
    c = Canvas(320, 24)
    for x in range(320):
        t = x / 319
        colour = (int(64 * (1 - t)), int(120 * t), int(64 * (1 - t) + 60 * t), 255)
        c.rect(x, 0, x + 1, 24, colour)
    c.rect(0, 20, 320, 22, GOLD)
    c.save("banner.png")


def card(name, mark):
    # A health card with its chip, and a mark of its use.
    c = Canvas(40, 32)
    c.rounded_rect(1, 4, 39, 28, 4, WHITE)
    c.rect(3, 8, 37, 11, GREEN)
    c.rounded_rect(6, 14, 15, 22, 2, GOLD)
    c.line(8, 18, 13, 18, 1, GREY)
    mark(c)
    c.save(name)


def card_mark(c):
    c.line(19, 16, 33, 16, 2, GREY)
    c.line(19, 21, 29, 21, 2, GREY)


def test_mark(c):
    # A large "T": the card of the test shortcut.
    c.rect(20, 14, 34, 17, PURPLE)
    c.rect(25, 14, 29, 26, PURPLE)


def search():
    c = Canvas(32, 32)
    c.ring(13, 13, 10, 3, WHITE)
    c.disc(13, 13, 7, (120, 160, 220, 255))
    c.line(20, 20, 29, 29, 4, WHITE)
    c.save("search.png")


def exit_icon():
    # An open door with an arrow leaving it.
    c = Canvas(32, 32)
    c.rect(4, 3, 18, 29, WHITE)
    c.rect(6, 5, 16, 27, PURPLE)
    c.polygon([(6, 5), (14, 8), (14, 30), (6, 27)], GREY)
    c.line(17, 16, 28, 16, 3, YELLOW)
    c.polygon([(24, 10), (31, 16), (24, 22)], YELLOW)
    c.save("exit.png")


def hand_pointer():
    # A pointing arrow with a small pill: the pointer over label buttons.
    c = Canvas(32, 32)
    outline = [(1, 1), (1, 22), (6, 17), (10, 26), (14, 24), (10, 16), (17, 16)]
    c.polygon([(x + 1, y + 1) for x, y in outline], BLACK)
    c.polygon(outline, WHITE)
    c.rounded_rect(18, 20, 30, 27, 3, GREEN)
    c.rect(24, 20, 30, 27, WHITE)
    c.save("pointer-button.png")


def text_pointer():
    # An I-beam with a green underline: the pointer over text boxes.
    c = Canvas(32, 32)
    c.rect(15, 4, 17, 26, BLACK)
    c.rect(11, 3, 21, 5, BLACK)
    c.rect(11, 25, 21, 27, BLACK)
    c.rect(16, 4, 17, 26, WHITE)
    c.rect(10, 29, 22, 31, GREEN)
    c.save("pointer-text.png")


if __name__ == "__main__":
    logo()
    banner()
    card("card.png", card_mark)
    card("card-test.png", test_mark)
    search()
    exit_icon()
    hand_pointer()
    text_pointer()
