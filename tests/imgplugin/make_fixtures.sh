#!/bin/sh
# make_fixtures.sh OUTDIR: the pictures the program tests open, and ImageMagick's results of
# the operations that the Image menu's commands match, as raw RGB (8 bits a channel, top row
# first). srcN.bmp: a 45 x 31 picture at N bits per pixel (odd sides, so rows are padded).
set -e
out=$1
mkdir -p "$out"
cd "$out"
convert -seed 7 -size 45x31 plasma:red-blue -depth 8 -type TrueColor BMP3:src24.bmp
convert src24.bmp -colors 200 -type Palette BMP3:src8.bmp
convert src24.bmp -colors 16 -type Palette BMP3:src4.bmp
convert src24.bmp -monochrome -type Bilevel BMP3:src1.bmp
for d in 1 4 8 24; do
  convert src$d.bmp -depth 8 rgb:src$d.rgb
  convert src$d.bmp -negate -depth 8 rgb:invert$d.rgb
  convert src$d.bmp -flip -depth 8 rgb:flip$d.rgb
  convert src$d.bmp -flop -depth 8 rgb:mirror$d.rgb
  convert src$d.bmp -rotate 90 -depth 8 rgb:rotate$d.rgb
done
# a 32-bit picture (BI_RGB, opaque), written from the 24-bit one's pixels
python3 - <<'PY'
import struct
w, h = 45, 31
rgb = open("src24.rgb", "rb").read()
rows = []
for y in range(h - 1, -1, -1):
    row = bytearray()
    for x in range(w):
        r, g, b = rgb[(y * w + x) * 3:(y * w + x) * 3 + 3]
        row += bytes((b, g, r, 255))
    rows.append(bytes(row))
bits = b"".join(rows)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, len(bits), 2835, 2835, 0, 0)
head = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(bits), 0, 0, 14 + 40)
open("src32.bmp", "wb").write(head + info + bits)
PY
for d in 32; do
  convert src24.bmp -negate -depth 8 rgb:invert$d.rgb
  convert src24.bmp -flip -depth 8 rgb:flip$d.rgb
  convert src24.bmp -flop -depth 8 rgb:mirror$d.rgb
  convert src24.bmp -rotate 90 -depth 8 rgb:rotate$d.rgb
done
cp src24.rgb src32.rgb
# the dialog commands: crop 13 off the left and 12 off the right; 2 x 2 tiles, plain and
# mirrored; 5 pixels of the default fill colour left and right; any-angle rotation by 30
convert src24.bmp -crop 20x31+13+0 +repage -depth 8 rgb:crop24.rgb
convert -size 90x62 tile:src24.bmp -depth 8 rgb:tile24.rgb
convert src24.bmp \( +clone -flop \) +append \( +clone -flip \) -append -depth 8 rgb:tilem24.rgb
convert src24.bmp -bordercolor "rgb(128,128,128)" -border 5x0 -depth 8 rgb:frame24.rgb
convert src24.bmp -background "rgb(192,192,192)" -rotate 30 -depth 8 rgb:rot30_24.rgb
convert src24.bmp -background "rgb(192,192,192)" -rotate 30 -format "%w %h" info: > rot30_24.size
# area averaging (-scale mixes the pixels each new pixel covers), the size asked for
convert src24.bmp -scale 30x20! -depth 8 rgb:scale24.rgb
# the thumbnail box of 20 x 20 keeps the aspect: ImageMagick's size is written beside it
convert src24.bmp -scale 20x20 -depth 8 rgb:thumb24.rgb
convert src24.bmp -scale 20x20 -format "%w %h" info: > thumb24.size
touch fixtures.stamp
