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
# area averaging (-scale mixes the pixels each new pixel covers), the size asked for
convert src24.bmp -scale 30x20! -depth 8 rgb:scale24.rgb
# the thumbnail box of 20 x 20 keeps the aspect: ImageMagick's size is written beside it
convert src24.bmp -scale 20x20 -depth 8 rgb:thumb24.rgb
convert src24.bmp -scale 20x20 -format "%w %h" info: > thumb24.size
touch fixtures.stamp
