#!/usr/bin/env python3
"""Renders the pages the print tests printed (build/x86_64/printout, listed in pages.txt) with
Ghostscript and finds the image on each: at the top left corner of the printable area, at the
printed size, with its four quadrants (red, green / blue, yellow) the right way round.

usage: check_pages.py PRINTOUT-DIR
The printer prints at 300 dpi on A4 with an 18-point margin; the pages are rendered at 100 dpi,
so the image starts 25 pixels from the top left corner and one rendered pixel is three printer
pixels."""
import os
import subprocess
import sys
import tempfile

DPI = 100
PRINTER_DPI = 300
MARGIN = round(18 * DPI / 72)
QUADRANTS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]


def render(ps, out):
    r = subprocess.run(['gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=ppmraw',
                        '-r%d' % DPI, '-sOutputFile=' + out, ps],
                       capture_output=True, text=True, timeout=120)
    return r.returncode, (r.stdout + r.stderr).strip()


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:]


def pixel(img, x, y):
    w, h, px = img
    i = (y * w + x) * 3
    return tuple(px[i:i + 3])


def ink_box(img):
    """The box of every pixel that is not white"""
    w, h, px = img
    left, top, right, bottom = w, h, -1, -1
    for y in range(h):
        row = px[y * w * 3:(y + 1) * w * 3]
        if row.count(255) == len(row):
            continue
        for x in range(w):
            if row[3 * x:3 * x + 3] != b'\xff\xff\xff':
                left, right = min(left, x), max(right, x)
        top, bottom = min(top, y), y
    return left, top, right, bottom


def near(a, b, tol=40):
    return all(abs(p - q) <= tol for p, q in zip(a, b))


def check(ps, want_w, want_h):
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, 'page.ppm')
        rc, text = render(ps, ppm)
        if rc != 0 or 'Error' in text:
            return ['Ghostscript failed (%d): %s' % (rc, text[:300])]
        img = read_ppm(ppm)
    left, top, right, bottom = ink_box(img)
    if right < 0:
        return ['the page is empty']
    w, h = want_w * DPI // PRINTER_DPI, want_h * DPI // PRINTER_DPI
    got = (left, top, right - left + 1, bottom - top + 1)
    want = (MARGIN, MARGIN, w, h)
    if any(abs(g - e) > 2 for g, e in zip(got, want)):
        problems.append('image at %s, expected %s (x, y, width, height)' % (got, want))
    for q, colour in enumerate(QUADRANTS):
        x = left + (got[2] * (1 + 2 * (q % 2))) // 4
        y = top + (got[3] * (1 + 2 * (q // 2))) // 4
        seen = pixel(img, x, y)
        if not near(seen, colour):
            problems.append('quadrant %d at (%d, %d) is %s, expected %s' % (q, x, y, seen, colour))
    return problems


def main():
    folder = sys.argv[1]
    listing = os.path.join(folder, 'pages.txt')
    if not os.path.exists(listing):
        print('check_pages: no %s (the print tests did not run)' % listing)
        return 1
    failed = passed = 0
    for line in open(listing):
        parts = line.split()
        if len(parts) < 3:
            continue
        name, w, h = parts[0], int(parts[1]), int(parts[2])
        problems = check(os.path.join(folder, name), w, h)
        if problems:
            failed += 1
            print('FAIL %s: %s' % (name, '; '.join(problems)))
        else:
            passed += 1
            print('ok   %s: %d x %d printer pixels at the top left corner' % (name, w, h))
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == '__main__':
    sys.exit(main())
