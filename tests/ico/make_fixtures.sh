#!/bin/sh
# Icon files written by ImageMagick, and for each of their images the pixels ImageMagick
# decodes as raw RGBA bytes (the mask of a palette image as its alpha): the independent
# reading the reader's pixels are compared with. Usage: make_fixtures.sh OUTDIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"
mono="-seed 5 -size 16x16 plasma:fractal -colors 2 -type palette"
col16="-seed 3 -size 32x32 plasma:fractal -colors 16"
col256="-seed 4 -size 32x32 plasma:fractal -colors 200"
true48="-seed 6 -size 48x48 plasma:fractal"
convert $mono im_1bit.ico
convert $col16 im_4bit.ico
convert $col256 im_8bit.ico
convert $true48 im_32bit.ico
# odd sizes: rows and mask rows padded to four bytes
convert -seed 7 -size 21x13 plasma:fractal -colors 2 -type palette im_1bit_21x13.ico
convert -seed 8 -size 5x3 plasma:fractal -colors 9 im_4bit_5x3.ico
convert -seed 9 -size 7x9 plasma:fractal -colors 100 im_8bit_7x9.ico
# a transparent block: the 32-bit image's alpha and the mask both hold it
convert -seed 6 -size 32x32 plasma:fractal -alpha set -region 10x8+5+3 -alpha transparent +region im_alpha.ico
# several images of every depth; the 48 x 48 32-bit one is listed as 256 colours
convert \( $mono \) \( $col16 \) \( $col256 \) \( $true48 \) im_multi.ico
# a 32 x 32 16-colour image before a 32 x 32 256-colour one, and only monochrome images
convert \( $mono \) \( $col16 \) \( $col256 \) im_pick.ico
convert \( $mono \) \( -seed 2 -size 32x32 plasma:fractal -colors 2 -type palette \) im_mono.ico
# a 256 x 256 image is stored compressed, which the reader refuses
convert -seed 6 -size 256x256 plasma:fractal -colors 16 im_compressed256.ico
for f in im_*.ico; do
  n=$(identify "$f" | wc -l)
  i=0
  while [ "$i" -lt "$n" ]; do
    convert "${f}[$i]" -depth 8 "rgba:${f%.ico}_$i.rgba"
    convert "${f}[$i]" -format '%w %h\n' info: > "${f%.ico}_$i.size"
    i=$((i + 1))
  done
done
touch fixtures.stamp
