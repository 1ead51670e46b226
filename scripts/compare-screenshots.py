#!/usr/bin/env python3
"""Compares two folders of PNG screenshots pixel by pixel.

Usage: compare-screenshots.py BEFORE_DIR AFTER_DIR [--before-again DIR] [--after-again DIR]

Every PNG in BEFORE_DIR must exist in AFTER_DIR with the same size and the same pixels
(files may differ byte for byte when only the encoding differs). Prints one line per
difference and exits 1 when there is any; standard library only.

Some pictures show what changes from run to run of the same build: a loopback port, a
temporary folder's name, a spinner's frame. --before-again and --after-again name the
screenshots of a second run of the same tree as BEFORE_DIR or AFTER_DIR; where a picture
differs between the two runs of one tree, those areas (in 16-pixel cells, with their
neighbours) vary by nature, and a difference between the trees that lies only there is
listed as such, not counted.
"""

import struct
import sys
import zlib
from pathlib import Path

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode(path):
    """Answers (width, height, colour type, palette, raw unfiltered rows)."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, palette = 8, bytearray(), b""
    width = height = depth = colour = interlace = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if interlace:
        raise ValueError(f"{path}: interlaced PNGs are not handled")
    bpp = max(1, CHANNELS[colour] * depth // 8)
    stride = (width * CHANNELS[colour] * depth + 7) // 8
    raw = zlib.decompress(bytes(idat))
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - bpp] if i >= bpp else 0
            up = previous[i]
            upper_left = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                row[i] = (row[i] + paeth(left, up, upper_left)) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, colour, palette, b"".join(rows)


CELL = 16


def differing_cells(first, second):
    """The 16-pixel cells in which two decoded pictures of one size differ."""
    width, height, _, _, pixels = first
    other = second[4]
    step = max(1, len(pixels) // (width * height))
    row_bytes = len(pixels) // height
    cells = set()
    for y in range(height):
        start = y * row_bytes
        row, other_row = pixels[start:start + row_bytes], other[start:start + row_bytes]
        if row == other_row:
            continue
        for x in range(width):
            if row[x * step:(x + 1) * step] != other_row[x * step:(x + 1) * step]:
                cells.add((x // CELL, y // CELL))
    return cells


def grown(cells):
    return {(x + dx, y + dy) for x, y in cells for dx in (-1, 0, 1) for dy in (-1, 0, 1)}


def main():
    arguments = sys.argv[1:]
    again = {}
    for option in ("--before-again", "--after-again"):
        if option in arguments:
            index = arguments.index(option)
            if index + 1 >= len(arguments):
                print(__doc__.strip(), file=sys.stderr)
                return 2
            again[option] = Path(arguments[index + 1])
            del arguments[index:index + 2]
    if len(arguments) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    before, after = Path(arguments[0]), Path(arguments[1])
    names = sorted(p.name for p in before.glob("*.png"))
    if not names:
        print(f"no screenshots in {before}", file=sys.stderr)
        return 2
    differences = only_varying = 0
    for name in names:
        other = after / name
        if not other.exists():
            print(f"missing: {name}")
            differences += 1
            continue
        if (before / name).read_bytes() == other.read_bytes():
            continue
        first, second = decode(before / name), decode(other)
        if first == second:
            continue
        if first[:2] == second[:2] and again:
            allowed = set()
            for option, base in (("--before-again", first), ("--after-again", second)):
                repeat = again[option] / name if option in again else None
                if repeat and repeat.exists():
                    third = decode(repeat)
                    if third[:2] == base[:2]:
                        allowed |= differing_cells(base, third)
            changed = differing_cells(first, second)
            if changed <= grown(allowed):
                print(f"differs only where runs differ: {name} ({len(changed)} cells)")
                only_varying += 1
                continue
        print(f"pixels differ: {name}")
        differences += 1
    extra = sorted(p.name for p in after.glob("*.png") if not (before / p.name).exists())
    for name in extra:
        print(f"new (no baseline): {name}")
    print(f"{len(names)} compared, {differences} differ, {only_varying} differ only where runs differ, "
          f"{len(extra)} without baseline")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
