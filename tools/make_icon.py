#!/usr/bin/env python3
# Draws TAMBRILO's icon (a tilted laptop with a level on its screen above a
# left-right arrow) and writes program/res/tambrilo.ico, or the same design as SVG.
# Usage: make_icon.py [OUT.ico] | make_icon.py --svg OUT.svg
import math
import os
import struct
import sys

# (size, bits per pixel) in the order the icon groups list them.
IMAGES = [(32, 4), (16, 4), (48, 8), (32, 8), (16, 8), (48, 32), (32, 32), (16, 32)]

# The 16 colours every display adapter has; the 4-bit images use these alone.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, OLIVE, SILVER, GRAY, RED, YELLOW, BLUE, WHITE = 0, 3, 7, 8, 9, 11, 12, 15

# Ordered dithering spreads the 8-bit images' gradients over the cube's steps.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
DITHER = 30.0


def palette_256():
    # VGA first, then a 6x6x6 colour cube, then grays between the cube's steps.
    cube = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    grays = [(v, v, v) for v in (8 + 10 * i for i in range(24))]
    return VGA + cube + grays


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


# Signed distances in icon units (the icon is 1 x 1, y grows downwards);
# negative inside.
def sd_round_box(px, py, cx, cy, hw, hh, r):
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def sd_polygon(px, py, pts):
    d = (px - pts[0][0]) ** 2 + (py - pts[0][1]) ** 2
    sign = 1.0
    j = len(pts) - 1
    for i in range(len(pts)):
        vx, vy = pts[i]
        ux, uy = pts[j]
        ex, ey = ux - vx, uy - vy
        wx, wy = px - vx, py - vy
        t = clamp((wx * ex + wy * ey) / (ex * ex + ey * ey))
        bx, by = wx - ex * t, wy - ey * t
        d = min(d, bx * bx + by * by)
        c1 = py >= vy
        c2 = py < uy
        c3 = ex * wy > ey * wx
        if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
            sign = -sign
        j = i
    return sign * math.sqrt(d)


def sd_circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


# The laptop turns clockwise about its centre: its right side is the low one.
TILT = math.radians(11.0)
LAPTOP_CENTRE = (0.5, 0.37)
LAPTOP_SCALE = 0.92


def to_laptop(px, py):
    dx, dy = px - LAPTOP_CENTRE[0], py - LAPTOP_CENTRE[1]
    c, s = math.cos(TILT), math.sin(TILT)
    return (dx * c + dy * s) / LAPTOP_SCALE, (-dx * s + dy * c) / LAPTOP_SCALE


BASE = [(-0.40, 0.195), (0.40, 0.195), (0.47, 0.28), (0.46, 0.30), (-0.46, 0.30), (-0.47, 0.28)]

# The laptop's parts in its own units: rounded boxes (centre x, y, half width,
# half height, corner radius) and the bubble (centre x, y, radius).
SCREEN = (0.0, -0.035, 0.34, 0.235, 0.05)
DISPLAY = (0.0, -0.05, 0.285, 0.185, 0.02)
VIAL = (0.0, -0.045, 0.21, 0.07, 0.07)
BUBBLE = (-0.11, -0.045, 0.05)
MARKS = [(-0.05, -0.045, 0.008, 0.06, 0.004), (0.05, -0.045, 0.008, 0.06, 0.004)]

# Colours: outlines flat, fills as top-to-bottom ramps (top, bottom, from y,
# to y), in the laptop's units but for the arrow's, in the icon's.
SCREEN_EDGE, SCREEN_FILL = "1b1e24", ("4a505a", "2c3038", -0.27, 0.2)
DISPLAY_FILL = ("5fb4ff", "1a4fb0", -0.24, 0.16)
# The display's sheen: white, strongest (SHEEN_ALPHA) along x + 1.3 y = -0.12,
# fading over 0.09 either way.
SHEEN_SLOPE, SHEEN_AT, SHEEN_WIDTH, SHEEN_ALPHA = 1.3, -0.12, 0.09, 0.28
BASE_EDGE, BASE_FILL = "4f5661", ("f4f6f8", "b4bac2", 0.195, 0.30)
VIAL_EDGE, VIAL_FILL = "0b2454", ("e6f58a", "9cc82a", -0.11, 0.02)
BUBBLE_FILL = ("ffffff", "f2fbd0", -0.09, 0.0)
MARK_FILL = "2d4a08"
ARROW_EDGE, ARROW_FILL = "8a3b00", ("ffc25a", "f07a12", 0.71, 0.98)


def arrow_points(size):
    # At 16 pixels the arrow has to be bolder to stay an arrow.
    if size <= 16:
        yc, x0, x1, shaft, head, length = 0.83, 0.03, 0.97, 0.085, 0.17, 0.22
    else:
        yc, x0, x1, shaft, head, length = 0.845, 0.05, 0.95, 0.055, 0.135, 0.19
    return [(x0, yc), (x0 + length, yc - head), (x0 + length, yc - shaft),
            (x1 - length, yc - shaft), (x1 - length, yc - head), (x1, yc),
            (x1 - length, yc + head), (x1 - length, yc + shaft),
            (x0 + length, yc + shaft), (x0 + length, yc + head)]


# Top-to-bottom colour ramp from icon row y0 to y1.
def icon_gradient(top, bottom, y0, y1):
    a, b = hex_rgb(top), hex_rgb(bottom)
    return lambda x, y: lerp(a, b, clamp((y - y0) / (y1 - y0)))


def layers(size):
    """The shapes back to front: (distance function, colour function, 4-bit index,
    whether the 8-bit images dither it: only the wide gradients, since dithering
    a flat colour that falls between the cube's steps only adds a checkerboard)."""
    px_unit = 1.0 / size
    edge = max(1.0, size / 32.0) * px_unit   # outline width: at least one pixel
    big = size >= 32                          # the level only fits from 32 pixels

    def in_laptop(f):
        def g(x, y):
            lx, ly = to_laptop(x, y)
            return f(lx, ly) * LAPTOP_SCALE
        return g

    # The same ramp, along the laptop's own vertical.
    def laptop_gradient(ramp):
        top, bottom, y0, y1 = ramp
        a, b = hex_rgb(top), hex_rgb(bottom)
        return lambda x, y: lerp(a, b, clamp((to_laptop(x, y)[1] - y0) / (y1 - y0)))

    def flat(colour):
        c = hex_rgb(colour)
        return lambda x, y: c

    def screen_glow(x, y):
        lx, ly = to_laptop(x, y)
        top, bottom, y0, y1 = DISPLAY_FILL
        c = lerp(hex_rgb(top), hex_rgb(bottom), clamp((ly - y0) / (y1 - y0)))
        # A soft diagonal sheen across the upper left of the display.
        sheen = clamp(1.0 - abs(lx + ly * SHEEN_SLOPE - SHEEN_AT) / SHEEN_WIDTH) * SHEEN_ALPHA
        return lerp(c, (255, 255, 255), sheen)

    screen_outer = in_laptop(lambda x, y: sd_round_box(x, y, *SCREEN))
    display = in_laptop(lambda x, y: sd_round_box(x, y, *DISPLAY))
    base = in_laptop(lambda x, y: sd_polygon(x, y, BASE))
    arrow_shape = arrow_points(size)
    arrow = lambda x, y: sd_polygon(x, y, arrow_shape)

    out = [
        (screen_outer, flat(SCREEN_EDGE), BLACK, False),
        (lambda x, y: screen_outer(x, y) + edge, laptop_gradient(SCREEN_FILL), GRAY, True),
        (display, screen_glow, BLUE, True),
        (base, flat(BASE_EDGE), GRAY, False),
        (lambda x, y: base(x, y) + edge, laptop_gradient(BASE_FILL), SILVER, True),
    ]
    if big:
        # A spirit level on the display: its bubble has run to the high end.
        vial = in_laptop(lambda x, y: sd_round_box(x, y, *VIAL))
        bubble = in_laptop(lambda x, y: sd_circle(x, y, *BUBBLE))
        mark_l = in_laptop(lambda x, y: sd_round_box(x, y, *MARKS[0]))
        mark_r = in_laptop(lambda x, y: sd_round_box(x, y, *MARKS[1]))
        out += [
            (vial, flat(VIAL_EDGE), BLACK, False),
            (lambda x, y: vial(x, y) + edge, laptop_gradient(VIAL_FILL), YELLOW, False),
            (bubble, laptop_gradient(BUBBLE_FILL), WHITE, False),
            (lambda x, y: min(mark_l(x, y), mark_r(x, y)), flat(MARK_FILL), OLIVE, False),
        ]
    out += [
        (arrow, flat(ARROW_EDGE), RED, False),
        (lambda x, y: arrow(x, y) + edge, icon_gradient(*ARROW_FILL), YELLOW, False),
    ]
    return out


def render(size):
    """Straight-alpha RGBA rows (top row first) and, per pixel, the 4-bit index
    and dither choice of the uppermost shape that covers it at least half."""
    shapes = layers(size)
    rgba, uppermost = [], []
    for row in range(size):
        rgba_row, top_row = [], []
        for col in range(size):
            x, y = (col + 0.5) / size, (row + 0.5) / size
            r = g = b = a = 0.0   # premultiplied while compositing
            top = None
            for dist, colour, vga, smooth in shapes:
                d = dist(x, y) * size
                cover = clamp(0.5 - d)
                if cover <= 0.0:
                    continue
                cr, cg, cb = colour(x, y)
                r = cr * cover + r * (1.0 - cover)
                g = cg * cover + g * (1.0 - cover)
                b = cb * cover + b * (1.0 - cover)
                a = cover + a * (1.0 - cover)
                if cover >= 0.5:
                    top = (vga, smooth)
            if a > 0.0:
                rgba_row.append((r / a, g / a, b / a, a))
            else:
                rgba_row.append((0.0, 0.0, 0.0, 0.0))
            top_row.append(top)
        rgba.append(rgba_row)
        uppermost.append(top_row)
    return rgba, uppermost


def nearest(palette, colour):
    r, g, b = colour
    best, best_d = 0, None
    for i, (pr, pg, pb) in enumerate(palette):
        d = 2 * (pr - r) ** 2 + 4 * (pg - g) ** 2 + 3 * (pb - b) ** 2
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


def quantum(colour, top, x, y):
    if top is None or not top[1]:
        return colour
    offset = (BAYER[y % 4][x % 4] + 0.5) / 16.0 - 0.5
    return tuple(clamp(c + offset * DITHER, 0.0, 255.0) for c in colour)


def row_bytes(bits):
    return (bits + 31) // 32 * 4


def pack_rows(rows, bpp):
    """Rows of palette indices, bottom row first, each padded to 32 bits."""
    out = bytearray()
    for row in rows:
        line = bytearray()
        if bpp == 1 or bpp == 4:
            per = 8 // bpp
            for i in range(0, len(row), per):
                v = 0
                for k in range(per):
                    v = (v << bpp) | (row[i + k] if i + k < len(row) else 0)
                line.append(v)
        else:
            line.extend(row)
        line.extend(b"\0" * (row_bytes(len(row) * bpp) - len(line)))
        out += line
    return bytes(out)


def dib(size, bpp):
    rgba, top = render(size)
    rows = list(reversed(range(size)))   # DIBs store the bottom row first
    if bpp == 32:
        # Fully transparent pixels alone are masked: systems that ignore the
        # alpha still show the soft edges opaque instead of XOR-ing them.
        mask = [[1 if round(rgba[y][x][3] * 255) == 0 else 0 for x in range(size)] for y in rows]
        colour = bytearray()
        for y in rows:
            for r, g, b, a in rgba[y]:
                colour += bytes((round(b), round(g), round(r), round(a * 255)))
        palette = b""
    else:
        if bpp == 4:
            pal = VGA
            idx = [[None if top[y][x] is None else top[y][x][0] for x in range(size)] for y in rows]
        else:
            pal = palette_256()
            idx = [[nearest(pal, quantum(rgba[y][x][:3], top[y][x], x, y)) if rgba[y][x][3] >= 0.5 else None
                    for x in range(size)] for y in rows]
        mask = [[1 if v is None else 0 for v in row] for row in idx]
        colour = pack_rows([[0 if v is None else v for v in row] for row in idx], bpp)
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
    mask_bits = pack_rows(mask, 1)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bpp, 0,
                         len(colour) + len(mask_bits), 0, 0, 0, 0)
    return header + palette + bytes(colour) + mask_bits


def icon_file():
    images = [dib(size, bpp) for size, bpp in IMAGES]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for (size, bpp), data in zip(IMAGES, images):
        colours = 16 if bpp == 4 else 0
        out += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bpp, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    return bytes(out)


def svg():
    """The large images' design as SVG, in a 256-unit square; each outline is
    the shape itself, its fill the shape drawn again an outline's width inside
    (a stroke of twice that width, clipped to the shape)."""
    unit = 256.0
    edge = 1.0 / 32.0
    n = lambda v: ("%.4f" % v).rstrip("0").rstrip(".")
    defs, body = [], []

    def ramp(name, fill, scale=1.0):
        top, bottom, y0, y1 = fill
        defs.append('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="0" y1="%s" x2="0" y2="%s">'
                    '<stop offset="0" stop-color="#%s"/><stop offset="1" stop-color="#%s"/></linearGradient>'
                    % (name, n(y0 * scale), n(y1 * scale), top, bottom))
        return "url(#%s)" % name

    def box(b, inset=0.0, **attrs):
        cx, cy, hw, hh, r = b
        extra = "".join(' %s="%s"' % (k.replace("_", "-"), v) for k, v in attrs.items())
        return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s"%s/>' % (
            n(cx - hw + inset), n(cy - hh + inset), n(2 * (hw - inset)), n(2 * (hh - inset)),
            n(max(r - inset, 0.0)), extra)

    def outlined(name, shape, outline, fill, width):
        defs.append('<clipPath id="%s-clip">%s</clipPath>' % (name, shape % ""))
        return [shape % (' fill="#%s"' % outline),
                shape % (' fill="%s" stroke="#%s" stroke-width="%s" clip-path="url(#%s-clip)"'
                         % (fill, outline, n(2 * width), name))]

    def poly(points):
        return '<polygon points="%s"%%s/>' % " ".join("%s,%s" % (n(x), n(y)) for x, y in points)

    # The laptop, in its own units (an outline's width there is edge / scale).
    inner = edge / LAPTOP_SCALE
    laptop = []
    laptop.append(box(SCREEN, fill="#" + SCREEN_EDGE))
    laptop.append(box(SCREEN, inner, fill=ramp("screen", SCREEN_FILL)))
    laptop.append(box(DISPLAY, fill=ramp("display", DISPLAY_FILL)))
    # The sheen varies along (1, slope): from where x + slope y is at - width to at + width.
    k = 1.0 + SHEEN_SLOPE ** 2
    a, b = (SHEEN_AT - SHEEN_WIDTH) / k, (SHEEN_AT + SHEEN_WIDTH) / k
    defs.append('<linearGradient id="sheen" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s">'
                '<stop offset="0" stop-color="#fff" stop-opacity="0"/>'
                '<stop offset="0.5" stop-color="#fff" stop-opacity="%s"/>'
                '<stop offset="1" stop-color="#fff" stop-opacity="0"/></linearGradient>'
                % (n(a), n(a * SHEEN_SLOPE), n(b), n(b * SHEEN_SLOPE), n(SHEEN_ALPHA)))
    laptop.append(box(DISPLAY, fill="url(#sheen)"))
    laptop += outlined("base", poly(BASE), BASE_EDGE, ramp("base", BASE_FILL), inner)
    laptop.append(box(VIAL, fill="#" + VIAL_EDGE))
    laptop.append(box(VIAL, inner, fill=ramp("vial", VIAL_FILL)))
    bx, by, br = BUBBLE
    laptop.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (n(bx), n(by), n(br), ramp("bubble", BUBBLE_FILL)))
    for mark in MARKS:
        laptop.append(box(mark, fill="#" + MARK_FILL))
    body.append('<g transform="translate(%s %s) rotate(%s) scale(%s)">%s</g>' % (
        n(LAPTOP_CENTRE[0]), n(LAPTOP_CENTRE[1]), n(math.degrees(TILT)), n(LAPTOP_SCALE), "".join(laptop)))
    # The arrow, in the icon's units.
    body += outlined("arrow", poly(arrow_points(256)), ARROW_EDGE, ramp("arrow", ARROW_FILL), edge)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
            '<defs>%s</defs>\n<g transform="scale(%s)">%s</g>\n</svg>\n'
            % ("".join(defs), n(unit), "".join(body)))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--svg":
        with open(sys.argv[2], "w") as f:
            f.write(svg())
        return
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "program", "res", "tambrilo.ico")
    with open(target, "wb") as f:
        f.write(icon_file())


if __name__ == "__main__":
    main()
