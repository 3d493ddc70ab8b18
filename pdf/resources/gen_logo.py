#!/usr/bin/python3
"""Draws the health service's logo of the dispensing sheet: a 114 x 34 picture
of our own (a cross in a rounded frame, beside three bars standing for the
name), written as a 24-bit BMP. Usage: gen_logo.py <out.bmp>"""
import struct
import sys

WIDTH, HEIGHT = 114, 34
GREEN, BLUE, WHITE = (0, 140, 70), (20, 60, 140), (255, 255, 255)


def draw():
    pixels = [[WHITE] * WIDTH for _ in range(HEIGHT)]

    def box(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(HEIGHT, y1)):
            for x in range(max(0, x0), min(WIDTH, x1)):
                pixels[y][x] = colour

    # A frame with cut corners around the cross.
    for y in range(1, 33):
        for x in range(1, 33):
            corner = min(x - 1, 32 - x) + min(y - 1, 32 - y)
            edge = min(x - 1, 32 - x, y - 1, 32 - y)
            if corner >= 4 and edge < 2:
                pixels[y][x] = GREEN
    box(13, 6, 21, 28, GREEN)   # the cross
    box(6, 13, 28, 21, GREEN)
    box(40, 7, 110, 13, BLUE)   # the name, as bars
    box(40, 16, 96, 20, BLUE)
    box(40, 23, 104, 27, BLUE)
    return pixels


def bmp(pixels):
    row = (WIDTH * 3 + 3) // 4 * 4
    data = bytearray()
    for line in reversed(pixels):  # bottom-up rows, BGR
        for r, g, b in line:
            data += bytes((b, g, r))
        data += b"\0" * (row - WIDTH * 3)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(bmp(draw()))
