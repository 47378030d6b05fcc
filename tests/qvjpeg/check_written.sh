#!/bin/sh
# ImageMagick reads every JPEG the plug-in wrote during qvjpeg_tests, with the pixels of the
# picture it was written from (each file's source is the raw RGB of the same name).
# Usage: check_written.sh DIR
set -eu
dir=$1
n=0
for f in "$dir"/*.jpg; do
  [ -e "$f" ] || continue
  base=${f%.jpg}
  identify "$f" >/dev/null
  size=$(cat "$base.size")
  # the mean difference per channel stays small at every quality row
  err=$(compare -metric MAE -size $size -depth 8 "rgb:$base.rgb" "$f" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
  awk -v e="$err" -v f="$f" 'BEGIN { if (e + 0 > 0.08) { print f ": mean error " e; exit 1 } }'
  n=$((n + 1))
done
[ "$n" -gt 0 ] || { echo "no written files in $dir"; exit 1; }
echo "$n files read"
