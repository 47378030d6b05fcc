#!/bin/sh
# GIF files written by ImageMagick, and the pixels ImageMagick decodes from the first image of
# each as raw RGB bytes: the independent reading the reader's pixels are compared with.
# Usage: make_fixtures.sh OUTDIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"
src="-seed 11 -size 41x27 plasma:fractal"
convert $src -colorspace gray -threshold 50% -type Bilevel im89_bw.gif
convert $src -colors 4 im89_4col.gif
convert $src -colors 12 gif87:im87_12col.gif
convert $src -colors 200 im89_200col.gif
convert $src -colors 200 -interlace GIF im89_interlaced.gif
convert $src -colors 9 -interlace GIF gif87:im87_interlaced.gif
convert -seed 5 -size 1x1 plasma:fractal -colors 2 im89_1x1.gif
convert -seed 5 -size 3x61 plasma:fractal -colors 30 -interlace GIF im89_tall_interlaced.gif
# big and busy enough that the string table fills and the writer clears it several times
convert -seed 3 -size 300x200 plasma:fractal +noise Impulse -colors 256 im89_clears.gif
# a transparent colour: the reader keeps its palette colour
pal="-seed 11 -size 41x27 plasma:fractal -colors 50"
convert $pal im_tmp_pal.gif
key=$(convert im_tmp_pal.gif -format '%[pixel:p{3,3}]' info:)
convert im_tmp_pal.gif -transparent "$key" im89_transparent.gif
rm -f im_tmp_pal.gif
# several frames: the first is read
convert -seed 1 -size 33x19 plasma:fractal -colors 40 im_f1.gif
convert -seed 2 -size 33x19 plasma:fractal -colors 90 im_f2.gif
convert -seed 4 -size 33x19 plasma:fractal -colors 17 im_f3.gif
convert -delay 10 im_f1.gif im_f2.gif im_f3.gif -loop 0 im89_frames.gif
rm -f im_f1.gif im_f2.gif im_f3.gif
for f in im*.gif; do
  convert "${f}[0]" -alpha off -depth 8 "rgb:${f%.gif}.rgb"
  convert "${f}[0]" -format '%w %h\n' info: > "${f%.gif}.size"
done
touch fixtures.stamp
