#!/usr/bin/env python3
"""Fixtures of the PPM, RGB and RAS readers: files written by ImageMagick, a few derived from
them by this script (run-length Sun rasters, a blue-first colour raster), and for each file
the pixels that ImageMagick decodes from it as raw 8-bit RGB bytes, top row first (".rgb"),
or 16-bit big-endian RGB for the 16-bit pixmap (".rgb16"). Usage: make_fixtures.py OUTDIR"""
import os
import struct
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
os.chdir(out)

NOISY = ["-seed", "7", "-size", "37x23", "plasma:fractal", "-depth", "8"]
# flat areas give long runs: packets of the full 127 or 256 bytes and runs across rows
FLAT = ["-size", "300x21", "xc:#204080", "-fill", "#F0F0F0", "-draw", "rectangle 20,3 280,9",
        "-fill", "#80FF00", "-draw", "rectangle 0,12 299,20", "-alpha", "off", "-depth", "8"]


def convert(*args):
    subprocess.run(["convert"] + list(args), check=True)


def dump(name, depth=8):
    ext = "rgb" if depth == 8 else "rgb16"
    convert(name, "-depth", str(depth), "-endian", "MSB", "rgb:%s.%s" % (os.path.splitext(name)[0], ext))


# pixmaps: binary grey and colour with comments, text grey and colour, maximum 15, 16 bits
convert(*NOISY, "-set", "comment", "made by a test", "-type", "TrueColor", "ppm:im_p6.ppm")
convert(*NOISY, "-colorspace", "gray", "-set", "comment", "grey one\nand a second line", "pgm:im_p5.ppm")
convert(*NOISY, "-compress", "none", "-type", "TrueColor", "ppm:im_p3.ppm")
convert(*NOISY, "-colorspace", "gray", "-compress", "none", "pgm:im_p2.ppm")
convert(*NOISY, "-depth", "4", "-type", "TrueColor", "ppm:im_p6_max15.ppm")
convert(*NOISY[:-2], "-depth", "16", "-type", "TrueColor", "ppm:im_p6_16.ppm")
for n in ["im_p6", "im_p5", "im_p3", "im_p2", "im_p6_max15"]:
    dump(n + ".ppm")
dump("im_p6_16.ppm", 16)

# Silicon Graphics images: verbatim and run-length, one and three channels
for src, tag in [(NOISY, "noisy"), (FLAT, "flat")]:
    for comp, ctag in [("None", "verb"), ("RLE", "rle")]:
        convert(*src, "-type", "TrueColor", "-compress", comp, "sgi:im_%s_rgb_%s.sgi" % (tag, ctag))
        convert(*src, "-colorspace", "gray", "-compress", comp, "sgi:im_%s_grey_%s.sgi" % (tag, ctag))
for f in sorted(os.listdir(".")):
    if f.endswith(".sgi"):
        dump(f)

# Sun rasters: ImageMagick writes plain files (24 bits red first, 8 bits with a map, 1 bit
# without); the byte-encoded forms are made from them here
convert(*NOISY, "-type", "TrueColor", "sun:im_noisy_24.ras")
convert(*FLAT, "-type", "TrueColor", "sun:im_flat_24.ras")
subprocess.run("convert %s -colors 200 gif:- | convert gif:- sun:im_noisy_8.ras" % " ".join(NOISY),
               shell=True, check=True)
subprocess.run("convert %s gif:- | convert gif:- sun:im_flat_8.ras" % " ".join("'%s'" % a for a in FLAT),
               shell=True, check=True)
subprocess.run("convert %s -monochrome gif:- | convert gif:- sun:im_noisy_1.ras" % " ".join(NOISY),
               shell=True, check=True)
subprocess.run("convert %s -monochrome gif:- | convert gif:- sun:im_flat_1.ras" % " ".join("'%s'" % a for a in FLAT),
               shell=True, check=True)


def sun_encode(data):
    """The byte encoding: 0x80, n, v for n + 1 copies of v; 0x80, 0 for one 0x80."""
    o = bytearray()
    i = 0
    while i < len(data):
        v = data[i]
        run = 1
        while i + run < len(data) and run < 256 and data[i + run] == v:
            run += 1
        if run >= 3 or v == 0x80:
            if run == 1:
                o += b"\x80\x00"
            else:
                o += bytes([0x80, run - 1, v])
            i += run
        else:
            o += bytes(data[i:i + run])
            i += run
    return bytes(o)


for f in sorted(os.listdir(".")):
    if not (f.startswith("im_") and f.endswith(".ras")) or "_rle" in f or "_bgr" in f:
        continue
    raw = open(f, "rb").read()
    h = list(struct.unpack(">8I", raw[:32]))
    maplen = h[7]
    body = raw[32 + maplen:]
    if h[3] == 24 and h[5] == 3:
        # a blue-first plain copy: every pixel's red and blue exchanged, type 1
        w = h[1]
        row = ((24 * w + 15) // 8) & ~1
        b = bytearray(body)
        for y in range(h[2]):
            for x in range(w):
                p = y * row + x * 3
                b[p], b[p + 2] = b[p + 2], b[p]
        hb = list(h)
        hb[5] = 1
        open(f.replace(".ras", "_bgr.ras"), "wb").write(struct.pack(">8I", *hb) + raw[32:32 + maplen] + bytes(b))
        # encode the blue-first form: the encoded type is blue first
        body = bytes(b)
    enc = sun_encode(body)
    he = list(h)
    he[4] = len(enc)
    he[5] = 2
    open(f.replace(".ras", "_rle.ras"), "wb").write(struct.pack(">8I", *he) + raw[32:32 + maplen] + enc)
for f in sorted(os.listdir(".")):
    if f.endswith(".ras") and "_rle" not in f:
        dump(f)
# An encoded file holds the pixels of the plain file it was made from. ImageMagick takes
# encoded 24-bit pixels as red first, loses the end of encoded files whose rows are padded,
# and refuses encoded files much shorter than their pixels; where none of that applies and it
# reads one, its reading must agree with the plain file's.
for f in sorted(os.listdir(".")):
    if f.endswith("_rle.ras"):
        plain = f.replace("_rle.ras", ".rgb")
        expect = open(plain, "rb").read()
        open(f.replace(".ras", ".rgb"), "wb").write(expect)
        if "_24" not in f and "flat" in f:
            r = subprocess.run(["convert", f, "-depth", "8", "rgb:-"], capture_output=True)
            if r.returncode == 0 and r.stdout != expect:
                sys.exit("ImageMagick reads %s differently from its plain source" % f)

open("fixtures.stamp", "w").write("")
