#!/usr/bin/env python3
# Writes the 32-bit images of a Windows icon as PNG files in the hicolor
# layout (DIR/NxN/apps/NAME.png). Usage: ico_to_png.py ICON NAME DIR
import os
import struct
import sys
import zlib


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


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: ico_to_png.py ICON NAME DIR")
    icon, name, out = sys.argv[1:]
    with open(icon, "rb") as f:
        data = f.read()
    written = 0
    for side, raw in images(data):
        folder = os.path.join(out, "%dx%d" % (side, side), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png(side, raw))
        written += 1
    if written == 0:
        sys.exit("ico_to_png: %s holds no 32-bit image" % icon)


if __name__ == "__main__":
    main()
