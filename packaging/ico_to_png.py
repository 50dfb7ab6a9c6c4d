#!/usr/bin/env python3
# Writes the 32-bit images of a Windows icon as PNG files in the hicolor
# layout (DIR/NxN/apps/NAME.png), the larger sizes that app grids and software
# centres show drawn from the icon's design by tools/make_icon.py, and that
# design as DIR/scalable/apps/NAME.svg. Usage: ico_to_png.py ICON NAME DIR
import os
import struct
import sys
import zlib

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import make_icon  # noqa: E402

LARGE = (64, 128, 256)


def images(data):
    # The icon directory, then per image a BITMAPINFOHEADER, bottom-up BGRA
    # rows and the AND mask, which 32-bit images do not need.
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        raise ValueError("not an icon file")
    for i in range(count):
        width, height, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        if bits != 32 or offset + size > len(data):
            continue
        header, dib_width, dib_height, _, dib_bits = struct.unpack_from("<IiiHH", data, offset)
        side = width or 256
        if header != 40 or dib_width != side or dib_height != 2 * side or dib_bits != 32:
            raise ValueError("image %d is not a plain 32-bit bitmap" % i)
        pixels = data[offset + header:offset + header + side * side * 4]
        rows = []
        for y in range(side - 1, -1, -1):
            row = pixels[y * side * 4:(y + 1) * side * 4]
            rgba = bytearray(row)
            rgba[0::4], rgba[2::4] = row[2::4], row[0::4]
            rows.append(b"\0" + bytes(rgba))
        yield side, b"".join(rows)


def png(side, raw):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def drawn(side):
    # make_icon's straight-alpha rows, rounded as its 32-bit images are.
    rgba, _ = make_icon.render(side)
    return b"".join(b"\0" + bytes(round(v) for r, g, b, a in row for v in (r, g, b, a * 255)) for row in rgba)


def write(path, data, mode="wb"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode) as f:
        f.write(data)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: ico_to_png.py ICON NAME DIR")
    icon, name, out = sys.argv[1:]
    with open(icon, "rb") as f:
        data = f.read()
    sides = []
    for side, raw in images(data):
        write(os.path.join(out, "%dx%d" % (side, side), "apps", name + ".png"), png(side, raw))
        sides.append(side)
    if not sides:
        sys.exit("ico_to_png: %s holds no 32-bit image" % icon)
    for side in LARGE:
        if side not in sides:
            write(os.path.join(out, "%dx%d" % (side, side), "apps", name + ".png"), png(side, drawn(side)))
    write(os.path.join(out, "scalable", "apps", name + ".svg"), make_icon.svg(), "w")


if __name__ == "__main__":
    main()
