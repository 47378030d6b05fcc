#!/usr/bin/env python3
"""Draws the project's own binary resources (cursors, bitmaps) at build time.

usage: mkres.py cursors OUTDIR       -> zrk400.cur .. zrk404.cur (the point editor's cursors)
       mkres.py buttons OUTDIR       -> CHECK.bmp, CHECKI.bmp, CANCEL.bmp ... (the program's
                                        20 x 20 bitmap buttons, normal and pressed)
       mkres.py solidbmp OUTDIR NAME=RRGGBB ...
                                     -> NAME.bmp, a 16 x 16 24-bit bitmap of one colour each
       mkres.py program OUTDIR       -> qv400.ico, qv401.ico (the program's icons),
                                        quorvale.dib (the logo picture, a packed RLE4 DIB),
                                        sound.dib and music.dib (the sound windows' pictures) and
                                        qv600.cur (the capture rectangle's targeting cursor)
       mkres.py batchmarks OUTDIR    -> BATSEL.bmp, BATOFF.bmp (the Batch list's 20 x 20 marks)
       mkres.py sample FILE.bmp      -> a 24-bit picture to open when no file is named
       mkres.py browser OUTDIR       -> npkabout.bmp, npkicon.ico (the browser plug-in's About
                                        picture and its product icon)
       mkres.py qvjpeg OUTDIR        -> qvjpeg.ico (the JPEG/KVX plug-in's icon)
       mkres.py imageplugin OUTDIR   -> img600.ico (the image plug-in's icon), img400.cur (the
                                        cursor that moves the crop rectangle) and img500.bmp
                                        (the pattern of the image's place in the frame preview)
Other deliverables add their drawings here as functions that return pixel grids.
"""
import math
import struct
import sys
import os


def canvas(w=32, h=32):
    # None = transparent, 0 = black, 1 = white
    return [[None] * w for _ in range(h)]


def put(c, x, y, v):
    if 0 <= y < len(c) and 0 <= x < len(c[0]):
        c[y][x] = v


def line(c, x0, y0, x1, y1, v):
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    while True:
        put(c, x0, y0, v)
        if x0 == x1 and y0 == y1:
            break
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy


def outlined_line(c, x0, y0, x1, y1):
    # a black stroke with a white border, so the cursor shows on any background
    for ox in (-1, 0, 1):
        for oy in (-1, 0, 1):
            line(c, x0 + ox, y0 + oy, x1 + ox, y1 + oy, 1)
    line(c, x0, y0, x1, y1, 0)


def circle(c, cx, cy, r, v):
    for y in range(len(c)):
        for x in range(len(c[0])):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if abs(d - r) < 0.6:
                put(c, x, y, v)


def cursor_add():
    c = canvas()
    outlined_line(c, 15, 3, 15, 27)
    outlined_line(c, 3, 15, 27, 15)
    for (x, y) in ((22, 4), (23, 4), (24, 4), (23, 3), (23, 5)):
        put(c, x, y, 0)
    return c, (15, 15)


def cursor_delete():
    c = canvas()
    outlined_line(c, 15, 5, 15, 25)
    outlined_line(c, 5, 15, 25, 15)
    outlined_line(c, 20, 2, 27, 9)
    outlined_line(c, 27, 2, 20, 9)
    return c, (15, 15)


def magnifier(plus):
    c = canvas()
    for r in (7, 8):
        circle(c, 12, 12, r, 0)
    circle(c, 12, 12, 6, 1)
    circle(c, 12, 12, 9, 1)
    outlined_line(c, 18, 18, 27, 27)
    outlined_line(c, 19, 18, 28, 27)
    line(c, 9, 12, 15, 12, 0)
    if plus:
        line(c, 12, 9, 12, 15, 0)
    return c, (12, 12)


def cursor_pick():
    c = canvas()
    outlined_line(c, 2, 29, 16, 15)
    outlined_line(c, 3, 29, 17, 15)
    for r in range(4):
        circle(c, 22, 9, r, 0)
    circle(c, 22, 9, 5, 1)
    return c, (2, 29)


def cursor_target():
    # the capture rectangle's targeting cursor: cross hairs through a ring, centre (15, 15)
    c = canvas()
    for r in (8, 9):
        circle(c, 15, 15, r, 0)
    circle(c, 15, 15, 10, 1)
    circle(c, 15, 15, 7, 1)
    for d in range(2, 15):
        for x, y in ((15 - d, 15), (15 + d, 15), (15, 15 - d), (15, 15 + d)):
            put(c, x, y, 0)
    for d in range(2, 15):
        for x, y in ((15 - d, 14), (15 - d, 16), (15 + d, 14), (15 + d, 16),
                     (14, 15 - d), (16, 15 - d), (14, 15 + d), (16, 15 + d)):
            if c[y][x] is None:
                put(c, x, y, 1)
    put(c, 15, 15, 0)
    return c, (15, 15)


def write_cursor(path, grid, hotspot):
    h = len(grid)
    w = len(grid[0])
    row_bytes = ((w + 31) // 32) * 4
    xor = bytearray()
    andm = bytearray()
    for y in range(h - 1, -1, -1):  # bottom-up
        xb = bytearray(row_bytes)
        ab = bytearray(row_bytes)
        for x in range(w):
            v = grid[y][x]
            bit = 0x80 >> (x & 7)
            if v is None:
                ab[x >> 3] |= bit
            elif v == 1:
                xb[x >> 3] |= bit
        xor += xb
        andm += ab
    bih = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    pal = struct.pack('<BBBBBBBB', 0, 0, 0, 0, 255, 255, 255, 0)
    data = bih + pal + bytes(xor) + bytes(andm)
    head = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', w, h, 2, 0, hotspot[0], hotspot[1], len(data), 6 + 16)
    with open(path, 'wb') as f:
        f.write(head + entry + data)


# ---- the program's bitmap buttons: 20 x 20, a raised face, pressed = sunken and shifted ----

BTN_FACE = (192, 192, 192)
BTN_LIGHT = (255, 255, 255)
BTN_SHADOW = (128, 128, 128)
BTN_DARK = (0, 0, 0)


def button_face(pressed):
    n = 20
    g = [[BTN_FACE] * n for _ in range(n)]
    for i in range(n):
        g[0][i] = g[i][0] = BTN_DARK if pressed else BTN_LIGHT
        g[n - 1][i] = g[i][n - 1] = BTN_LIGHT if pressed else BTN_DARK
    for i in range(1, n - 1):
        if pressed:
            g[1][i] = g[i][1] = BTN_SHADOW
        else:
            g[n - 2][i] = g[i][n - 2] = BTN_SHADOW
    return g


def paint(g, pts, colour, shift):
    for (x, y) in pts:
        x += shift
        y += shift
        if 2 <= x < 18 and 2 <= y < 18:
            g[y][x] = colour


def thick_line(x0, y0, x1, y1, width=2):
    pts = set()
    steps = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i / steps
        y = y0 + (y1 - y0) * i / steps
        for ox in range(width):
            for oy in range(width):
                pts.add((int(round(x)) + ox, int(round(y)) + oy))
    return pts


def glyph_check():
    return thick_line(4, 10, 7, 13) | thick_line(7, 13, 14, 5), (0, 128, 0)


def glyph_cancel():
    return thick_line(5, 5, 13, 13) | thick_line(13, 5, 5, 13), (192, 0, 0)


def glyph_select():
    # three lines of a list, each with a filled box: everything will be selected
    pts = set()
    for row in (4, 8, 12):
        for x in range(4, 8):
            for y in range(row, row + 3):
                pts.add((x, y))
        for x in range(9, 16):
            pts.add((x, row + 1))
    return pts, (0, 0, 128)


def glyph_deselt():
    # the same list with hollow boxes: everything will be deselected
    pts = set()
    for row in (4, 8, 12):
        for x in range(4, 8):
            pts.add((x, row))
            pts.add((x, row + 2))
        pts.add((4, row + 1))
        pts.add((7, row + 1))
        for x in range(9, 16):
            pts.add((x, row + 1))
    return pts, (0, 0, 128)


def write_bmp24(path, grid):
    h = len(grid)
    w = len(grid[0])
    row_bytes = (w * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for (r, gg, b) in grid[y]:
            row += bytes((b, gg, r))
        row += bytes(row_bytes - len(row))
        pixels += row
    bih = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    bfh = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(pixels), 0, 0, 14 + 40)
    with open(path, 'wb') as f:
        f.write(bfh + bih + bytes(pixels))


def buttons(out):
    for name, glyph in (('CHECK', glyph_check), ('CANCEL', glyph_cancel),
                        ('SELECT', glyph_select), ('DESELT', glyph_deselt)):
        pts, colour = glyph()
        for pressed in (False, True):
            g = button_face(pressed)
            paint(g, pts, colour, 1 if pressed else 0)
            write_bmp24(os.path.join(out, name + ('I' if pressed else '') + '.bmp'), g)


def batch_marks(out):
    # the input list's mark between its columns: an arrow for a line that is converted, a
    # thin divider for one that is left out (20 x 20)
    white = (255, 255, 255)
    ink = (0, 0, 128)
    arrow = [[white] * 20 for _ in range(20)]
    for y in range(8, 12):
        for x in range(3, 12):
            arrow[y][x] = ink
    for i in range(7):
        for y in range(10 - (7 - i), 10 + (7 - i)):
            arrow[y][11 + i] = ink
    write_bmp24(os.path.join(out, 'BATSEL.bmp'), arrow)
    divider = [[white] * 20 for _ in range(20)]
    for y in range(20):
        divider[y][10] = (128, 128, 128)
    write_bmp24(os.path.join(out, 'BATOFF.bmp'), divider)


def write_solid_bmp(path, rgb, w=16, h=16):
    row = bytes((rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF)) * w
    row += bytes((4 - len(row) % 4) % 4)
    pixels = row * h
    bih = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(bih) + len(pixels), 0, 0, 14 + len(bih))
    with open(path, 'wb') as f:
        f.write(head + bih + pixels)


def solid_bitmaps(out, recipes):
    os.makedirs(out, exist_ok=True)
    for recipe in recipes:
        name, rgb = recipe.split('=')
        write_solid_bmp(os.path.join(out, name + '.bmp'), int(rgb, 16))


# ---- the program's icons and logo: 16-colour drawings on the standard palette ----

VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, MAROON, DKGREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, GREEN, YELLOW, BLUE, \
    MAGENTA, CYAN, WHITE = range(16)

BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def blend(c0, c1, t, x, y):
    # ordered dither between two palette entries, t from 0 (all c0) to 1 (all c1)
    return c1 if (BAYER4[y & 3][x & 3] + 0.5) / 16.0 < t else c0


def fill_rect(c, x0, y0, x1, y1, v):
    for y in range(y0, y1):
        for x in range(x0, x1):
            put(c, x, y, v)


def disc(c, cx, cy, r, v):
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                put(c, x, y, v)


def hills(c, x0, x1, base, peaks, v):
    # a ridge line through the (x, height) points, filled down to `base`
    for x in range(x0, x1):
        for (xa, ha), (xb, hb) in zip(peaks, peaks[1:]):
            if xa <= x <= xb:
                h = ha + (hb - ha) * (x - xa) / float(max(1, xb - xa))
                for y in range(int(base - h), base):
                    put(c, x, y, v)
                break


def landscape(c, x0, y0, x1, y1, sun=0.75, ridge=1.0):
    # sky graded from white to cyan to blue, a sun, far and near hills
    h = y1 - y0
    for y in range(y0, y1):
        t = (y - y0) / float(max(1, h - 1))
        for x in range(x0, x1):
            if t < 0.6:
                put(c, x, y, blend(WHITE, CYAN, t / 0.6, x, y))
            else:
                put(c, x, y, blend(CYAN, BLUE, (t - 0.6) / 0.4, x, y))
    w = x1 - x0
    disc(c, x0 + w * sun, y0 + h * 0.3, max(2, h * 0.14), YELLOW)
    hills(c, x0, x1, y1, [(x0, h * 0.35 * ridge), (x0 + w * 0.3, h * 0.6 * ridge),
                          (x0 + w * 0.6, h * 0.3 * ridge), (x1, h * 0.5 * ridge)], TEAL)
    hills(c, x0, x1, y1, [(x0, h * 0.2 * ridge), (x0 + w * 0.45, h * 0.35 * ridge),
                          (x0 + w * 0.8, h * 0.15 * ridge), (x1, h * 0.25 * ridge)], DKGREEN)


def icon_program():
    c = [[None] * 32 for _ in range(32)]
    fill_rect(c, 1, 3, 31, 29, OLIVE)       # the picture frame
    fill_rect(c, 2, 4, 30, 28, YELLOW)
    fill_rect(c, 4, 6, 28, 26, MAROON)
    landscape(c, 5, 7, 27, 25)
    return c


def icon_image():
    c = [[None] * 32 for _ in range(32)]
    # a page with a folded corner holding a small picture
    fill_rect(c, 5, 1, 27, 31, BLACK)
    fill_rect(c, 6, 2, 26, 30, WHITE)
    for i in range(7):
        for x in range(26 - 7 + i, 27):
            put(c, x, 1 + i, None)
        put(c, 26 - 7 + i, 1 + i, BLACK)
    for x in range(19, 27):
        put(c, x, 8, BLACK)
    for y in range(1, 9):
        put(c, 19, y, BLACK)
    fill_rect(c, 9, 11, 24, 24, NAVY)
    landscape(c, 10, 12, 23, 23)
    return c


def write_icon(path, grid):
    h = len(grid)
    w = len(grid[0])
    xor_row = ((w * 4 + 31) // 32) * 4
    and_row = ((w + 31) // 32) * 4
    xor = bytearray()
    andm = bytearray()
    for y in range(h - 1, -1, -1):
        xb = bytearray(xor_row)
        ab = bytearray(and_row)
        for x in range(w):
            v = grid[y][x]
            if v is None:
                ab[x >> 3] |= 0x80 >> (x & 7)
                v = 0
            xb[x >> 1] |= (v << 4) if x % 2 == 0 else v
        xor += xb
        andm += ab
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in VGA)
    bih = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 4, 0, len(xor) + len(andm), 0, 0, 16, 0)
    data = bih + pal + bytes(xor) + bytes(andm)
    head = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', w, h, 16, 0, 1, 4, len(data), 6 + 16)
    with open(path, 'wb') as f:
        f.write(head + entry + data)


def icon_qvjpeg():
    """A framed picture whose right half shows the coarse 8 x 8 blocks of compression."""
    c = [[None] * 32 for _ in range(32)]
    fill_rect(c, 1, 3, 31, 29, NAVY)
    fill_rect(c, 3, 5, 29, 27, SILVER)
    landscape(c, 4, 6, 28, 26)
    for by in range(6, 26, 4):
        for bx in range(16, 28, 4):
            v = c[by + 1][bx + 1]
            fill_rect(c, bx, by, bx + 4, by + 4, v)
            for x in range(bx, bx + 4):
                put(c, x, by, GREY)
            for y in range(by, by + 4):
                put(c, bx, y, GREY)
    return c


# A blocky 5 x 7 alphabet for the product name
GLYPHS = {
    'Q': ['01110', '10001', '10001', '10001', '10101', '10010', '01101'],
    'U': ['10001', '10001', '10001', '10001', '10001', '10001', '01110'],
    'O': ['01110', '10001', '10001', '10001', '10001', '10001', '01110'],
    'R': ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
    'V': ['10001', '10001', '10001', '10001', '10001', '01010', '00100'],
    'A': ['01110', '10001', '10001', '11111', '10001', '10001', '10001'],
    'L': ['10000', '10000', '10000', '10000', '10000', '10000', '11111'],
    'E': ['11111', '10000', '10000', '11110', '10000', '10000', '11111'],
    'K': ['10001', '10010', '10100', '11000', '10100', '10010', '10001'],
    'X': ['10001', '10001', '01010', '00100', '01010', '10001', '10001'],
}


def big_text(c, text, x0, y0, scale, ink, edge, shadow):
    mask = set()
    for i, ch in enumerate(text):
        g = GLYPHS[ch]
        for gy, row in enumerate(g):
            for gx, bit in enumerate(row):
                if bit == '1':
                    for dy in range(scale):
                        for dx in range(scale):
                            mask.add((x0 + i * 6 * scale + gx * scale + dx, y0 + gy * scale + dy))
    for (x, y) in mask:          # a soft shadow down and right
        for d in (1, 2, 3):
            if (x - d, y - d) not in mask:
                put(c, x + d, y + d, shadow)
    for (x, y) in mask:          # a light edge round every letter
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                if (x + dx, y + dy) not in mask:
                    put(c, x + dx, y + dy, edge)
    for (x, y) in mask:
        put(c, x, y, ink)


def logo():
    w, h = 320, 200
    c = [[WHITE] * w for _ in range(h)]
    # a light band for the publisher's name, the scene, then a light ground for the texts
    for y in range(0, 22):
        for x in range(w):
            c[y][x] = blend(WHITE, SILVER, y / 40.0, x, y)
    landscape(c, 0, 22, w, 104, sun=0.92, ridge=0.7)
    fill_rect(c, 0, 104, w, 106, NAVY)
    for y in range(106, h):
        for x in range(w):
            c[y][x] = blend(WHITE, SILVER, max(0.0, (y - 170) / 60.0), x, y)
    big_text(c, 'QUORVALE', (w - (8 * 6 - 1) * 5) // 2, 32, 5, NAVY, WHITE, GREY)
    return c


def raised_ground(w, h):
    # a light grey ground with a raised edge, the sound windows' pictures' background
    c = [[SILVER] * w for _ in range(h)]
    fill_rect(c, 0, 0, w, 1, WHITE)
    fill_rect(c, 0, 0, 1, h, WHITE)
    fill_rect(c, 0, h - 1, w, h, GREY)
    fill_rect(c, w - 1, 0, w, h, GREY)
    return c


def sound_picture():
    # a loudspeaker sending out three waves
    w, h = 48, 36
    c = raised_ground(w, h)
    fill_rect(c, 7, 13, 14, 23, BLACK)          # the magnet
    fill_rect(c, 8, 14, 13, 22, GREY)
    for i in range(9):                          # the cone, widening to the right
        for y in range(13 - i, 23 + i):
            put(c, 14 + i, y, BLACK if y in (13 - i, 22 + i) or i == 8 else NAVY)
    for r, col in ((6, BLUE), (11, BLUE), (16, NAVY)):
        for y in range(h):
            for x in range(23, w):
                d = ((x - 20) ** 2 + (y - 17.5) ** 2) ** 0.5
                if abs(d - r) < 0.8 and abs(y - 17.5) < r * 0.75:
                    put(c, x, y, col)
    return c


def music_picture():
    # two notes joined by a beam over a short staff
    w, h = 48, 36
    c = raised_ground(w, h)
    for y in (10, 15, 20, 25, 30):              # the staff
        fill_rect(c, 3, y, w - 3, y + 1, GREY)
    for cx, cy in ((15, 27), (33, 23)):         # the heads and their stems
        for y in range(cy - 3, cy + 4):
            for x in range(cx - 5, cx + 6):
                if ((x - cx) / 4.5) ** 2 + ((y - cy) / 2.8) ** 2 <= 1.0:
                    put(c, x, y, BLACK)
        fill_rect(c, cx + 3, 5 if cx > 20 else 9, cx + 5, cy, BLACK)
    for i in range(4):                          # the beam, rising to the right
        line(c, 18, 9 + i, 37, 5 + i, NAVY)
    return c


def rle4(grid):
    # encoded runs only: each run repeats a pair of colours, which also covers a plain run
    out = bytearray()
    h = len(grid)
    w = len(grid[0])
    for y in range(h - 1, -1, -1):
        row = grid[y]
        x = 0
        while x < w:
            a = row[x]
            b = row[x + 1] if x + 1 < w else a
            n = 1
            while x + n < w and n < 255 and row[x + n] == (a if n % 2 == 0 else b):
                n += 1
            out += bytes([n, (a << 4) | b])
            x += n
        out += b'\x00\x00'
    out[-2:] = b'\x00\x01'
    return bytes(out)


def write_logo(path, grid):
    h = len(grid)
    w = len(grid[0])
    bits = rle4(grid)
    bih = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 4, 2, len(bits), 0, 0, 16, 16)
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in VGA)
    with open(path, 'wb') as f:
        f.write(bih + pal + bits)


def about_picture():
    # a browser window whose page shows a picture arriving: the lower rows still missing
    w, h = 180, 120
    c = [[SILVER] * w for _ in range(h)]
    fill_rect(c, 0, 0, w, 12, NAVY)              # the title bar
    fill_rect(c, w - 11, 2, w - 3, 10, SILVER)
    fill_rect(c, 3, 16, w - 3, h - 3, GREY)      # the page's sunken edge
    fill_rect(c, 4, 17, w - 3, h - 3, WHITE)
    fill_rect(c, 16, 26, w - 16, h - 12, BLACK)  # the picture's frame
    landscape(c, 17, 27, w - 17, h - 13, sun=0.7, ridge=0.9)
    for y in range(h - 34, h - 13):              # rows not yet received
        for x in range(17, w - 17):
            put(c, x, y, blend(WHITE, SILVER, 0.5, x, y))
    big_text(c, 'KVX', (w - (3 * 6 - 1) * 3) // 2, 34, 3, NAVY, WHITE, GREY)
    return [[VGA[v] for v in row] for row in c]


def icon_browser():
    # a small browser window whose page holds a picture
    c = [[None] * 32 for _ in range(32)]
    fill_rect(c, 1, 3, 31, 29, BLACK)
    fill_rect(c, 2, 4, 30, 8, NAVY)             # the title bar
    fill_rect(c, 2, 8, 30, 28, WHITE)
    fill_rect(c, 6, 11, 26, 25, BLACK)
    landscape(c, 7, 12, 25, 24, sun=0.7, ridge=0.9)
    return c


def write_sample(path):
    w, h = 400, 260
    c = [[WHITE] * w for _ in range(h)]
    landscape(c, 0, 0, w, h, sun=0.8, ridge=0.9)
    row_bytes = (w * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = VGA[c[y][x]]
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        pixels += row
    bih = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(bih) + len(pixels), 0, 0, 14 + len(bih))
    with open(path, 'wb') as f:
        f.write(head + bih + bytes(pixels))


# ---- the image plug-in's drawings ----

def icon_operations():
    # a picture turned on a page, with a curved arrow round its corner
    c = [[None] * 32 for _ in range(32)]
    fill_rect(c, 2, 8, 24, 30, BLACK)
    fill_rect(c, 3, 9, 23, 29, WHITE)
    fill_rect(c, 5, 11, 21, 27, NAVY)
    landscape(c, 6, 12, 20, 26)
    for i in range(40):
        a = math.pi / 2 * i / 39
        for r in (9.0, 9.7, 10.4):
            put(c, int(round(19 + r * math.cos(a))), int(round(12 - r * math.sin(a))), RED)
    for d in range(4):
        for x in range(28 - (3 - d), 30 + (3 - d)):
            put(c, x, 13 + d, RED)
    return c


def cursor_move():
    # four arrows from the centre: the whole rectangle moves
    c = canvas()
    outlined_line(c, 15, 3, 15, 27)
    outlined_line(c, 3, 15, 27, 15)
    for d in range(1, 4):
        for (x, y) in ((15 - d, 3 + d), (15 + d, 3 + d), (15 - d, 27 - d), (15 + d, 27 - d),
                       (3 + d, 15 - d), (3 + d, 15 + d), (27 - d, 15 - d), (27 - d, 15 + d)):
            put(c, x, y, 0)
    return c, (15, 15)


def place_pattern():
    # light grey diagonal hatching on white, 8 x 8
    g = [[(255, 255, 255)] * 8 for _ in range(8)]
    for y in range(8):
        g[y][(y + 0) % 8] = (160, 160, 160)
        g[y][(y + 4) % 8] = (208, 208, 208)
    return g


def image_plugin(out):
    write_icon(os.path.join(out, 'img600.ico'), icon_operations())
    grid, hs = cursor_move()
    write_cursor(os.path.join(out, 'img400.cur'), grid, hs)
    write_bmp24(os.path.join(out, 'img500.bmp'), place_pattern())


def main():
    if len(sys.argv) == 3 and sys.argv[1] == 'sample':
        return write_sample(sys.argv[2])
    if len(sys.argv) >= 3 and sys.argv[1] == 'solidbmp':
        return solid_bitmaps(sys.argv[2], sys.argv[3:])
    if len(sys.argv) != 3 or sys.argv[1] not in ('cursors', 'buttons', 'program',
                                                   'batchmarks', 'browser', 'qvjpeg', 'imageplugin'):
        sys.exit(__doc__)
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    if sys.argv[1] == 'buttons':
        buttons(out)
    elif sys.argv[1] == 'batchmarks':
        batch_marks(out)
    elif sys.argv[1] == 'browser':
        write_bmp24(os.path.join(out, 'npkabout.bmp'), about_picture())
        write_icon(os.path.join(out, 'npkicon.ico'), icon_browser())
    elif sys.argv[1] == 'qvjpeg':
        write_icon(os.path.join(out, 'qvjpeg.ico'), icon_qvjpeg())
    elif sys.argv[1] == 'imageplugin':
        image_plugin(out)
    elif sys.argv[1] == 'program':
        write_icon(os.path.join(out, 'qv400.ico'), icon_program())
        write_icon(os.path.join(out, 'qv401.ico'), icon_image())
        write_logo(os.path.join(out, 'quorvale.dib'), logo())
        write_logo(os.path.join(out, 'sound.dib'), sound_picture())
        write_logo(os.path.join(out, 'music.dib'), music_picture())
        grid, hs = cursor_target()
        write_cursor(os.path.join(out, 'qv600.cur'), grid, hs)
    else:
        drawings = [cursor_add(), cursor_delete(), magnifier(False), magnifier(True), cursor_pick()]
        for i, (grid, hs) in enumerate(drawings):
            write_cursor(os.path.join(out, 'zrk%d.cur' % (400 + i)), grid, hs)


if __name__ == '__main__':
    main()
