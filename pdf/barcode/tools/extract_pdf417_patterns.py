#!/usr/bin/python3
"""Writes pdf417_patterns.cpp: the bar-space patterns of the three PDF417 clusters.

The patterns are the codeword tables of ISO/IEC 15438. Rather than typing 2,787
numbers, this tool reads them off symbols that the `zint` command line makes:
long digit strings go into numeric compaction, whose codewords (and the padding,
length descriptor, error correction and row indicators around them) we compute
here, so every 17-module pattern that zint draws can be paired with the codeword
it stands for. Every pairing is checked against all others (one pattern per
codeword, one codeword per pattern, within each cluster).

Run once, by hand, when the table must be rebuilt:
    /usr/bin/python3 extract_pdf417_patterns.py > ../pdf417_patterns.cpp
"""
import random
import subprocess
import sys

GF = 929
COLUMNS = 10
LEVEL = 5


def generator(k):
    g = [1]
    for i in range(1, k + 1):
        root = pow(3, i, GF)
        product = [0] * (len(g) + 1)
        for j, c in enumerate(g):
            product[j + 1] = (product[j + 1] + c) % GF
            product[j] = (product[j] - c * root) % GF
        g = product
    return g[:-1]


def error_correction(data, k):
    a = generator(k)
    c = [0] * k
    for d in data:
        t = (d + c[k - 1]) % GF
        for j in range(k - 1, 0, -1):
            c[j] = (c[j - 1] + GF - (t * a[j]) % GF) % GF
        c[0] = (GF - (t * a[0]) % GF) % GF
    c = [(GF - x) % GF for x in c]
    return c[::-1]


def numeric_codewords(digits):
    out = [902]
    for start in range(0, len(digits), 44):
        value = int("1" + digits[start:start + 44])
        group = []
        while value:
            group.append(value % 900)
            value //= 900
        out.extend(reversed(group))
    return out


def symbol(digits):
    data = numeric_codewords(digits)
    k = 2 ** (LEVEL + 1)
    total = len(data) + 1 + k
    pad = (-total) % COLUMNS if total // COLUMNS >= 3 else 3 * COLUMNS - total
    data = data + [900] * pad
    stream = [len(data) + 1] + data
    stream += error_correction(stream, k)
    rows = len(stream) // COLUMNS
    out = []
    for r in range(rows):
        b = 30 * (r // 3)
        c1, c2, c3 = (rows - 1) // 3, 3 * LEVEL + (rows - 1) % 3, COLUMNS - 1
        left, right = [(c1, c3), (c2, c1), (c3, c2)][r % 3]
        out.append([b + left] + stream[r * COLUMNS:(r + 1) * COLUMNS] + [b + right])
    return out


def zint_rows(digits):
    dump = subprocess.run(["zint", "-b", "55", f"--cols={COLUMNS}", f"--secure={LEVEL}", "--dump",
                           "-d", digits], check=True, capture_output=True, text=True).stdout
    rows = []
    for line in dump.splitlines():
        bits = "".join(f"{int(h, 16):08b}" for h in line.split())
        rows.append(bits)
    return rows


def main():
    rng = random.Random(15438)
    patterns = [dict() for _ in range(3)]   # cluster index -> {codeword: pattern}
    owners = [dict() for _ in range(3)]     # cluster index -> {pattern: codeword}
    rounds = 0
    while any(len(p) < GF for p in patterns):
        rounds += 1
        if rounds > 5000:
            sys.exit("coverage not reached")
        digits = "".join(rng.choice("0123456789") for _ in range(44 * 8))
        expected = symbol(digits)
        drawn = zint_rows(digits)
        if len(drawn) != len(expected):
            sys.exit("zint chose another symbol size")
        for r, (codewords, bits) in enumerate(zip(expected, drawn)):
            cluster = r % 3
            for i, cw in enumerate(codewords):
                pattern = int(bits[17 * (i + 1):17 * (i + 2)], 2)
                if patterns[cluster].setdefault(cw, pattern) != pattern or \
                        owners[cluster].setdefault(pattern, cw) != cw:
                    sys.exit(f"inconsistent pattern for codeword {cw} in cluster {3 * cluster}")

    print("// Bar-space patterns of the PDF417 codewords (ISO/IEC 15438), one table per")
    print("// cluster 0, 3, 6: 17 modules, bar = 1, the leftmost module the high bit.")
    print("// Made by tools/extract_pdf417_patterns.py.")
    print('#include "pdf/barcode/pdf417_internal.h"')
    print()
    print("namespace barcode::pdf417 {")
    print()
    print("const std::array<std::array<std::uint32_t, 929>, 3> kClusterPatterns = {{")
    for cluster in range(3):
        print("    {{")
        values = [patterns[cluster][cw] for cw in range(GF)]
        for start in range(0, GF, 8):
            print("        " + " ".join(f"0x{v:05X}," for v in values[start:start + 8]))
        print("    }},")
    print("}};")
    print()
    print("}  // namespace barcode::pdf417")
    print(f"// rounds: {rounds}", file=sys.stderr)


if __name__ == "__main__":
    main()
