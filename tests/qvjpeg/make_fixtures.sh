#!/bin/sh
# JPEG files written by ImageMagick, and the pixels ImageMagick decodes from each as raw bytes
# (RGB, or grey): the independent reading the plug-in's pixels are compared with.
# Usage: make_fixtures.sh OUTDIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"
src="-seed 7 -size 37x23 plasma:fractal"
convert $src -quality 90 -sampling-factor 2x2 b420.jpg
convert $src -quality 90 -sampling-factor 1x1 b444.jpg
convert $src -quality 85 -interlace JPEG prog.jpg
convert $src -colorspace gray -quality 90 grey.jpg
convert $src -quality 90 -colorspace CMYK cmyk.jpg
for f in b420 b444 prog; do convert $f.jpg rgb:$f.rgb; done
convert grey.jpg gray:grey.gray
# an asymmetric picture in every Exif orientation, and how it looks set upright
convert -size 5x3 xc:white -fill red -draw 'point 0,0' -fill blue -draw 'point 4,0' \
  -fill lime -draw 'point 0,2' -quality 100 -sampling-factor 1x1 orient.png
for o in TopLeft TopRight BottomRight BottomLeft LeftTop RightTop RightBottom LeftBottom; do
  convert orient.png -quality 100 -sampling-factor 1x1 -orient $o orient_$o.jpg
  convert orient_$o.jpg -auto-orient rgb:orient_$o.rgb
  convert orient_$o.jpg -auto-orient -format '%w %h' info: > orient_$o.size
done
# arithmetic-coded copies (baseline and progressive) and djpeg's pixels of each
jpegtran -arithmetic b420.jpg > arith.jpg
jpegtran -arithmetic -progressive b444.jpg > arith_prog.jpg
for f in arith arith_prog; do djpeg -rgb -ppm $f.jpg | convert ppm:- -depth 8 rgb:$f.rgb; done
# a damaged file: the first half of a JPEG
head -c 400 b444.jpg > damaged.jpg
touch fixtures.stamp
