#!/usr/bin/env python3
"""Compares two folders of PNG screenshots pixel by pixel.

Usage: compare-screenshots.py BEFORE_DIR AFTER_DIR

Every PNG in BEFORE_DIR must exist in AFTER_DIR with the same size and the same pixels
(files may differ byte for byte when only the encoding differs). Prints one line per
difference and exits 1 when there is any; standard library only.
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


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    before, after = Path(sys.argv[1]), Path(sys.argv[2])
    names = sorted(p.name for p in before.glob("*.png"))
    if not names:
        print(f"no screenshots in {before}", file=sys.stderr)
        return 2
    differences = 0
    for name in names:
        other = after / name
        if not other.exists():
            print(f"missing: {name}")
            differences += 1
            continue
        if (before / name).read_bytes() == other.read_bytes():
            continue
        if decode(before / name) != decode(other):
            print(f"pixels differ: {name}")
            differences += 1
    extra = sorted(p.name for p in after.glob("*.png") if not (before / p.name).exists())
    for name in extra:
        print(f"new (no baseline): {name}")
    print(f"{len(names)} compared, {differences} differ, {len(extra)} without baseline")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
