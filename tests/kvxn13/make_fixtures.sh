#!/bin/sh
# JPEG files written by ImageMagick, cjpeg and jpegtran, and the pixels djpeg (the host's
# libjpeg-turbo) decodes from each as a binary PPM: the independent reading that the codec
# library's pixels are compared with. Usage: make_fixtures.sh OUTDIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"
src="-seed 7 -size 97x61 plasma:fractal"
convert $src -quality 95 -sampling-factor 1x1 im_q95_444.jpg
convert $src -quality 75 -sampling-factor 2x1 im_q75_422.jpg
convert $src -quality 50 -sampling-factor 2x2 im_q50_420.jpg
convert $src -quality 20 -sampling-factor 2x2 im_q20_420.jpg
convert $src -colorspace gray -quality 85 im_grey.jpg
convert $src -quality 85 -interlace JPEG im_progressive.jpg
convert $src -colorspace gray -quality 80 -interlace JPEG im_grey_progressive.jpg
convert $src -quality 90 -colorspace CMYK im_cmyk.jpg
convert -seed 3 -size 1x1 plasma:fractal -quality 90 im_1x1.jpg
convert -seed 9 -size 640x480 plasma:fractal -quality 85 im_640x480.jpg
convert $src -set comment "first comment" -quality 85 im_comment.jpg
convert $src ppm:src.ppm
cjpeg -quality 80 -restart 1 src.ppm > cj_restart_rows.jpg
cjpeg -quality 80 -restart 5B -sample 2x2 src.ppm > cj_restart_blocks.jpg
cjpeg -quality 80 -arithmetic src.ppm > cj_arithmetic.jpg
jpegtran -progressive im_q75_422.jpg > jt_progressive.jpg
jpegtran -optimize im_progressive.jpg > jt_sequential.jpg
jpegtran -arithmetic im_q50_420.jpg > jt_arithmetic.jpg
jpegtran -arithmetic -progressive im_q75_422.jpg > jt_arithmetic_progressive.jpg
jpegtran -arithmetic -progressive im_grey.jpg > jt_arithmetic_grey_progressive.jpg
for f in im_*.jpg cj_*.jpg jt_*.jpg; do
  b=${f%.jpg}
  case $f in
    im_cmyk.jpg) convert "$f" -depth 8 ppm:"$b.ppm" ;;   # djpeg writes no CMYK PPM
    *) djpeg -rgb -ppm "$f" > "$b.ppm" ;;
  esac
done
djpeg -rgb -ppm -scale 1/2 im_q75_422.jpg > im_q75_422_s2.ppm
djpeg -rgb -ppm -scale 1/4 im_q75_422.jpg > im_q75_422_s4.ppm
djpeg -rgb -ppm -scale 1/8 im_640x480.jpg > im_640x480_s8.ppm
rm -f src.ppm
touch fixtures.stamp
