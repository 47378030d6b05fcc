#!/bin/sh
# djpeg (the host's libjpeg-turbo) and ImageMagick read the JPEG files the codec library
# wrote in kvxn13_tests: djpeg must give exactly the pixels the library decoded from each
# (w_NAME.rgb, raw RGB rows top first, beside w_NAME.jpg), ImageMagick the size in w_NAME.size. Usage: check_written.sh DIR
set -u
dir=$1
n=0
bad=0
for f in "$dir"/w_*.jpg; do
  [ -e "$f" ] || continue
  n=$((n + 1))
  b=${f%.jpg}
  if ! djpeg -rgb -ppm "$f" | convert ppm:- -depth 8 rgb:- | cmp -s - "$b.rgb"; then
    echo "$f: djpeg reads other pixels than the library"
    bad=$((bad + 1))
  fi
  size=$(identify -format '%w %h' "$f" 2>&1)
  want=$(cat "$b.size")
  if [ "$size" != "$want" ]; then
    echo "$f: ImageMagick reads size '$size', the library '$want'"
    bad=$((bad + 1))
  fi
done
if [ "$n" -eq 0 ]; then
  echo "no written files in $dir"
  exit 1
fi
echo "$n files checked, $bad wrong"
[ "$bad" -eq 0 ]
