#!/bin/sh
# Reads back the files a test program wrote (qv_add_test's READ_BACK): the folder's check
# script names them in `files` (patterns in the folder) and checks one in check FILE BASE (the
# path without its ending), saying what is wrong and failing when it is. Every file is checked;
# the check fails when one is wrong or none is there.
# Usage: read_back.sh CHECK-SCRIPT DIR
set -u
. "$1"
dir=$2
n=0
bad=0

# Helpers for the checks. wrong TEXT: says what is wrong with the file, and fails.
wrong() {
  echo "$f: $*"
  return 1
}
# same_size FILE WANT: the size (width height) that ImageMagick reads from FILE is in WANT
same_size() {
  size=$(identify -format '%w %h' "$1" 2>&1)
  [ "$size" = "$(cat "$2")" ] || wrong "ImageMagick reads size '$size', written $(cat "$2")"
}

# the patterns as they are, then each matched in the folder
set -f
set -- $files
set +f
for pattern in "$@"; do
  for f in "$dir"/$pattern; do
    [ -e "$f" ] || continue
    n=$((n + 1))
    check "$f" "${f%.*}" || bad=$((bad + 1))
  done
done
if [ "$n" -eq 0 ]; then
  echo "no written files in $dir"
  exit 1
fi
echo "$n files checked, $bad wrong"
[ "$bad" -eq 0 ]
