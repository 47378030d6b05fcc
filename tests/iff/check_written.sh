#!/bin/sh
# netpbm's ilbmtoppm reads the ILBM files the writer made in iff_tests: each must have the
# size and the pixels kept beside it. Usage: check_written.sh DIR
set -u
dir=$1
n=0
bad=0
for f in "$dir"/w_*.iff; do
  [ -e "$f" ] || continue
  n=$((n + 1))
  b=${f%.iff}
  if ! ilbmtoppm -quiet "$f" > "$b.read.ppm"; then
    echo "$f: ilbmtoppm cannot read it"
    bad=$((bad + 1))
    continue
  fi
  size=$(pamfile -size "$b.read.ppm")
  if [ "$size" != "$(cat "$b.size")" ]; then
    echo "$f: ilbmtoppm reads size '$size', written $(cat "$b.size")"
    bad=$((bad + 1))
  else
    set -- $size
    if ! tail -c $(($1 * $2 * 3)) "$b.read.ppm" | cmp -s - "$b.rgb"; then
      echo "$f: ilbmtoppm reads other pixels"
      bad=$((bad + 1))
    fi
  fi
  rm -f "$b.read.ppm"
done
if [ "$n" -eq 0 ]; then
  echo "no written files in $dir"
  exit 1
fi
echo "$n files checked, $bad wrong"
[ "$bad" -eq 0 ]
