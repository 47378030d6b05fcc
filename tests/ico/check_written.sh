#!/bin/sh
# ImageMagick reads the icons the writer made in ico_tests: each must have the size and the
# RGBA pixels kept beside it (the alpha from the icon's mask). Usage: check_written.sh DIR
set -u
dir=$1
n=0
bad=0
for f in "$dir"/w_*.ico; do
  [ -e "$f" ] || continue
  n=$((n + 1))
  b=${f%.ico}
  count=$(identify "$f" 2>/dev/null | wc -l)
  if [ "$count" -ne 1 ]; then
    echo "$f: ImageMagick finds $count images, written 1"
    bad=$((bad + 1))
    continue
  fi
  size=$(identify -format '%w %h' "$f" 2>&1)
  if [ "$size" != "$(cat "$b.size")" ]; then
    echo "$f: ImageMagick reads size '$size', written $(cat "$b.size")"
    bad=$((bad + 1))
    continue
  fi
  if ! convert "$f" -depth 8 rgba:- | cmp -s - "$b.rgba"; then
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
