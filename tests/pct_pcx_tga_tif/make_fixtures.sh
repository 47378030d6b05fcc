#!/bin/sh
# Files written by ImageMagick (and by pcxgen.py for the PCX depths ImageMagick does not
# write), and for each the pixels ImageMagick decodes from it as raw RGBA bytes: the
# independent reading that the readers' pixels are compared with.
# Usage: make_fixtures.sh OUTDIR
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
cd "$out"
rm -f *.tga *.tif *.pcx *.pct *.rgba *.cmyk
src="-seed 7 -size 37x23 plasma:fractal"
alpha="-alpha set -channel A -fx (i+j)%256/255 +channel"

# TGA: colour-mapped, grey and true-colour at 16, 24 and 32 bits, raw and run-length coded,
# bottom-up and top-down
for o in BottomLeft TopLeft; do
  s=$(echo $o | cut -c1 | tr BT bt)
  for c in None RLE; do
    k=$(echo $c | tr A-Z a-z)
    convert $src -colors 200 -type Palette -compress $c -orient $o tga:tga_map8_${k}_$s.tga
    convert $src -colorspace gray -type Grayscale -compress $c -orient $o tga:tga_grey8_${k}_$s.tga
    convert $src -depth 5 -type TrueColor -compress $c -orient $o tga:tga_rgb16_${k}_$s.tga
    convert $src -type TrueColor -compress $c -orient $o tga:tga_rgb24_${k}_$s.tga
    convert $src $alpha -type TrueColorAlpha -compress $c -orient $o tga:tga_rgb32_${k}_$s.tga
  done
done

# TIFF: 1 bit uncompressed, PackBits (black is zero), Group 3 and Group 4 (white is zero); 4 and 8 bits
# palette and grey; 24 bits chunky and planar; strips of several rows
bw="$src -colorspace gray -threshold 50% -type Bilevel -depth 1"
for c in None RLE Fax Group4; do
  k=$(echo $c | tr A-Z a-z)
  convert $bw -compress $c tif:tif_bw_$k.tif
done
for c in None RLE; do
  k=$(echo $c | tr A-Z a-z)
  convert $src -colors 12 -type Palette -depth 4 -compress $c tif:tif_pal4_$k.tif
  convert $src -colors 200 -type Palette -compress $c -define tiff:rows-per-strip=5 tif:tif_pal8_$k.tif
  convert $src -colorspace gray -type Grayscale -depth 8 -compress $c tif:tif_grey8_$k.tif
  convert $src -type TrueColor -depth 8 -compress $c tif:tif_rgb24_$k.tif
  convert $src -type TrueColor -depth 8 -compress $c -define tiff:rows-per-strip=5 tif:tif_rgb24strips_$k.tif
  convert $src -type TrueColor -depth 8 -compress $c -interlace Plane tif:tif_rgb24planar_$k.tif
  convert $src -type TrueColor -depth 8 -compress $c -interlace Plane -define tiff:rows-per-strip=4 tif:tif_rgb24planarstrips_$k.tif
done
convert $src $alpha -type TrueColorAlpha -depth 8 tif:tif_rgba32_none.tif
convert $src -colorspace gray -type Grayscale -depth 16 tif:tif_grey16_none.tif
convert $src -colorspace CMYK -depth 8 -compress RLE tif:tif_cmyk_packbits.tif
convert tif_cmyk_packbits.tif -depth 8 cmyk:tif_cmyk_packbits.cmyk
# refused ones
convert $src -type TrueColor -depth 8 -compress LZW tif:tif_rgb24_lzw.tif
convert $src -type TrueColor -depth 8 -compress Zip tif:tif_rgb24_zip.tif
convert $src -colorspace gray -type Grayscale -depth 2 tif:tif_grey2_none.tif
convert $src -type TrueColor -depth 16 tif:tif_rgb48_none.tif

# PCX: 8 bits with the 256-colour trailer, 24 bits in three planes and 32 bits (alpha the
# fourth plane) from ImageMagick; 1, 2 and 4 bits and 8 colours in three planes from our own
# generator
convert $src -colors 200 -type Palette pcx:pcx_pal8.pcx
convert $src -type TrueColor pcx:pcx_rgb24.pcx
convert $src $alpha -type TrueColorAlpha pcx:pcx_rgba32.pcx
python3 "$here/pcxgen.py" .

# PICT: version 2 with an 8-bit packed pixel map and with 32-bit direct pixels (three and
# four components), narrow and wide rows
convert $src -colors 200 -type Palette pict:pct_pal8.pct
convert $src -type TrueColor pict:pct_rgb.pct
convert $src $alpha pict:pct_rgba.pct
convert -seed 3 -size 300x20 plasma:fractal -colors 100 -type Palette pict:pct_pal8wide.pct
convert -seed 3 -size 300x20 plasma:fractal -type TrueColor pict:pct_rgbwide.pct

for f in *.tga *.tif *.pcx *.pct; do
  case $f in tif_*_lzw.tif|tif_*_zip.tif|tif_grey2_*|tif_rgb48_*) continue ;; esac
  # ImageMagick keeps a bottom-up file's rows as stored and marks the orientation
  convert "$f" -auto-orient -depth 8 "rgba:$f.rgba"
done
touch fixtures.stamp
