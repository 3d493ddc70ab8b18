#!/usr/bin/python3
"""Builds the barcode font "Code PDF417" that draws the PDF417 encoder's glyph rows.

Usage: gen_font.py OUTPUT.ttf

Every letter is five modules of bars and spaces, so a codeword's modules 2-16
are three letters; "*" joins codewords, "+" and "-" carry the start and stop
patterns and the quiet zones. A module is 200 units wide, a bar 600 units tall.
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

UNITS_PER_EM = 2048
MODULE = 200
BAR_HEIGHT = 600

LETTERS = "ABCDEF" + "abcdefghijklmnopqrstuvwxyz"  # bar patterns 0-31 of five modules

# Glyph name, advance, bar modules. Order and names follow the standard Macintosh glyph order.
GLYPHS = [
    (".notdef", 800, None),
    (".null", 0, []),
    ("nonmarkingreturn", 800, []),
    ("space", 800, []),
    ("asterisk", 400, [1]),                                  # last space, first bar of a codeword
    ("plus", 3600, [2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 15]),    # quiet zone, start pattern 81111113
    ("hyphen", 3800, [0, 1, 2, 3, 4, 5, 7, 11, 13, 16]),     # stop pattern 711311121, quiet zone
] + [
    (letter, 1000, [k for k in range(5) if value >> (4 - k) & 1])
    for value, letter in enumerate(LETTERS)
]

CHARACTERS = {" ": "space", "*": "asterisk", "+": "plus", "-": "hyphen"}
CHARACTERS.update({letter: letter for letter in LETTERS})
# The encoder ends every row with CR LF; a line end must never draw a box.
LINE_ENDS = {0x0A: "nonmarkingreturn", 0x0D: "nonmarkingreturn"}

NOTICE = "Barcode font of the Velmora dispensing client, built by gen_font.py."
NAMES = {
    "copyright": NOTICE,
    "familyName": "Code PDF417",
    "styleName": "Regular",
    "uniqueFontIdentifier": "Code PDF417:1,10",
    "fullName": "Code PDF417",
    "version": "1,10 January 29, 2007",
    "psName": "CodePDF417",
}

# 2007-01-29 as seconds since 1904-01-01: a build gives the same bytes every time.
TIMESTAMP = 3252960000


def rectangle(pen, x0, y0, x1, y1, clockwise=True):
    points = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
    if not clockwise:
        points.reverse()
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def bars_glyph(modules):
    pen = TTGlyphPen(None)
    runs = []
    for m in sorted(modules):
        if runs and runs[-1][1] == m:
            runs[-1][1] = m + 1
        else:
            runs.append([m, m + 1])
    for start, end in runs:
        rectangle(pen, start * MODULE, 0, end * MODULE, BAR_HEIGHT)
    return pen.glyph()


def notdef_glyph():
    pen = TTGlyphPen(None)
    rectangle(pen, 85, 0, 722, 1280)
    rectangle(pen, 85 + 64, 64, 722 - 64, 1280 - 64, clockwise=False)
    return pen.glyph()


def subtable(fmt, platform, encoding, mapping):
    table = CmapSubtable.newSubtable(fmt)
    table.platformID, table.platEncID, table.language = platform, encoding, 0
    table.cmap = mapping
    return table


def character_maps():
    plain = {ord(c): name for c, name in CHARACTERS.items()}
    symbol = {0xF000 + code: name for code, name in plain.items()}
    symbol.update({0xF000 + code: name for code, name in LINE_ENDS.items()})
    unicode = {**plain, **LINE_ENDS}
    mac = {**plain, **LINE_ENDS}
    mac.update({0: ".null", 8: ".null", 29: ".null", 9: "nonmarkingreturn", 13: "nonmarkingreturn"})
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = [subtable(4, 0, 3, unicode), subtable(0, 1, 0, mac), subtable(4, 3, 0, symbol)]
    return cmap


def build():
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.font.recalcTimestamp = False
    order = [name for name, _, _ in GLYPHS]
    fb.setupGlyphOrder(order)
    fb.font["cmap"] = character_maps()
    fb.setupGlyf({name: notdef_glyph() if bars is None else bars_glyph(bars) for name, _, bars in GLYPHS})
    glyf = fb.font["glyf"]
    fb.setupHorizontalMetrics({name: (advance, glyf[name].xMin if hasattr(glyf[name], "xMin") else 0)
                               for name, advance, _ in GLYPHS})
    fb.setupHorizontalHeader(ascent=600, descent=0, lineGap=50)
    fb.setupHead(unitsPerEm=UNITS_PER_EM, fontRevision=1.1, created=TIMESTAMP, modified=TIMESTAMP, macStyle=0)
    fb.setupOS2(version=1, usWeightClass=400, usWidthClass=5, fsType=0, fsSelection=0x40,
                achVendID="VLMR", sTypoAscender=600, sTypoDescender=0, sTypoLineGap=50,
                usWinAscent=600, usWinDescent=0, ulUnicodeRange1=0, ulUnicodeRange2=0,
                ulUnicodeRange3=0, ulUnicodeRange4=0,
                ulCodePageRange1=1 << 31, ulCodePageRange2=0,  # symbol character set only
                usFirstCharIndex=0xF020, usLastCharIndex=0xF07A)
    # The range is that of the symbol map, not of the plain codes the compiler would take.
    fb.font["OS/2"].updateFirstAndLastCharIndex = lambda font: None
    fb.setupNameTable(NAMES, windows=True, mac=True)
    fb.font["name"].setName("Normal", 2, 1, 0, 1)        # Macintosh, French
    fb.font["name"].setName("Normal", 2, 3, 1, 0x040C)   # Windows, French
    fb.setupPost(keepGlyphNames=True)
    fb.setupMaxp()
    gasp = newTable("gasp")
    gasp.version = 0
    gasp.gaspRange = {0xFFFF: 0x0002}
    fb.font["gasp"] = gasp
    return fb.font


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build().save(sys.argv[1])


if __name__ == "__main__":
    main()
