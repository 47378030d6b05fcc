#!/bin/sh
# JPEG files written by ImageMagick, and ImageMagick's own decoding of each as a binary PPM:
# the independent reading the plug-in's pictures are compared with. Usage: make_fixtures.sh OUTDIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"
src="-seed 11 -size 97x61 plasma:fractal"
convert $src -quality 85 -sampling-factor 2x2 p97.jpg
convert $src -quality 85 -interlace JPEG p97_prog.jpg
convert $src -colorspace gray -quality 85 p97_grey.jpg
convert -seed 5 -size 100x100 plasma:fractal -quality 40 i100.jpg
convert -seed 9 -size 640x480 plasma:fractal -quality 80 -interlace JPEG big_prog.jpg
convert -seed 9 -size 640x480 plasma:fractal -quality 80 big.jpg
# two comments, one after the other
convert $src -quality 85 -set comment "first comment" c1.jpg
wrjpgcom -comment "second comment" c1.jpg > comments.jpg
rm -f c1.jpg
# a CMYK picture (four components), sequential and progressive, and ImageMagick's CMYK samples
# of it, which a lossless copy must give again
convert $src -quality 85 -colorspace CMYK p97_cmyk.jpg
jpegtran -progressive p97_cmyk.jpg > p97_cmyk_prog.jpg
convert p97_cmyk.jpg -depth 8 cmyk:p97_cmyk.cmyk
for f in p97 p97_prog p97_grey big; do
  convert "$f.jpg" -depth 8 -colorspace sRGB -type TrueColor ppm:"$f.ppm"
done
# arithmetic-coded copies, baseline and progressive, and djpeg's pixels of each
jpegtran -arithmetic p97.jpg > p97_arith.jpg
jpegtran -arithmetic -progressive p97.jpg > p97_arith_prog.jpg
for f in p97_arith p97_arith_prog; do djpeg -rgb -ppm "$f.jpg" > "$f.ppm"; done
touch fixtures.stamp
