#!/bin/sh
# ImageMagick and djpeg read the files Save As wrote in npkvxj32_tests: each s_NAME has its
# size in s_NAME.size; a BMP must give exactly the pixels of s_NAME.rgb (raw RGB rows, top
# first), a JPEG must decode with djpeg. Usage: check_saved.sh DIR
set -u
dir=$1
n=0
bad=0
for f in "$dir"/s_*.bmp "$dir"/s_*.jpg; do
  [ -e "$f" ] || continue
  n=$((n + 1))
  size=$(identify -format '%w %h' "$f" 2>&1)
  want=$(cat "$f.size")
  if [ "$size" != "$want" ]; then
    echo "$f: ImageMagick reads size '$size', the plug-in wrote '$want'"
    bad=$((bad + 1))
  fi
  case $f in
  *.bmp)
    if ! convert "$f" -depth 8 rgb:- | cmp -s - "$f.rgb"; then
      echo "$f: ImageMagick reads other pixels than the plug-in wrote"
      bad=$((bad + 1))
    fi ;;
  *.jpg)
    if ! djpeg -ppm "$f" >/dev/null; then
      echo "$f: djpeg cannot read it"
      bad=$((bad + 1))
    fi ;;
  esac
done
if [ "$n" -eq 0 ]; then
  echo "no saved files in $dir"
  exit 1
fi
echo "$n files checked, $bad wrong"
[ "$bad" -eq 0 ]
