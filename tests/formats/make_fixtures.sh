#!/bin/sh
# Bitmaps written by ImageMagick, and for them and for the good files of the BMP suite the
# pixels that ImageMagick decodes, as raw RGBA bytes: the independent reading that the
# reader's pixels are compared with. Usage: make_fixtures.sh OUTDIR DATADIR (tests/data)
set -eu
out=$1
data=$2
mkdir -p "$out"
cd "$out"
src="-seed 7 -size 37x23 plasma:fractal"
convert $src -colorspace gray -threshold 50% -type Bilevel bmp3:im_pal1.bmp
convert $src -colors 12 -type Palette -compress None bmp3:im_pal4.bmp
convert $src -colors 200 -type Palette -compress None bmp3:im_pal8.bmp
convert $src -colors 200 -type Palette -compress RLE bmp3:im_rle8.bmp
convert $src -type TrueColor bmp3:im_rgb24.bmp
convert $src -alpha set -channel A -evaluate set 50% +channel -define bmp3:alpha=true bmp3:im_rgb32.bmp
convert $src -colorspace gray -threshold 50% -type Bilevel bmp2:im_os2_1.bmp
convert $src -colors 200 -type Palette bmp2:im_os2_8.bmp
convert $src -type TrueColor bmp2:im_os2_24.bmp
for f in im_*.bmp; do
  convert "$f" -depth 8 "rgba:${f%.bmp}.rgba"
done
if [ -d "$data/bmpsuite/g" ]; then
  for f in "$data"/bmpsuite/g/*.bmp; do
    n=$(basename "$f" .bmp)
    convert "$f" -depth 8 "rgba:g_$n.rgba" 2>/dev/null || rm -f "g_$n.rgba"
  done
fi
touch fixtures.stamp
