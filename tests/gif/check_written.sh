#!/bin/sh
# ImageMagick reads the GIF files the writer made in gif_tests: each must have the size and
# the pixels kept beside it. Usage: check_written.sh DIR
set -u
dir=$1
n=0
bad=0
for f in "$dir"/w_*.gif; do
  [ -e "$f" ] || continue
  n=$((n + 1))
  b=${f%.gif}
  size=$(identify -format '%w %h' "${f}[0]" 2>&1)
  if [ "$size" != "$(cat "$b.size")" ]; then
    echo "$f: ImageMagick reads size '$size', written $(cat "$b.size")"
    bad=$((bad + 1))
    continue
  fi
  if ! convert "${f}[0]" -alpha off -depth 8 rgb:- | cmp -s - "$b.rgb"; then
    echo "$f: ImageMagick reads other pixels"
    bad=$((bad + 1))
  fi
done
if [ "$n" -eq 0 ]; then
  echo "no written files in $dir"
  exit 1
fi
echo "$n files checked, $bad wrong"
[ "$bad" -eq 0 ]
