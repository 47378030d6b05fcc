# netpbm's ilbmtoppm reads the ILBM files the writer made in iff_tests
# (tests/support/read_back.sh runs this check on each): each must have the size and the pixels
# kept beside it.
files='w_*.iff'
check() {
  ppm="$2.read.ppm"
  if ! ilbmtoppm -quiet "$1" > "$ppm"; then
    rm -f "$ppm"
    wrong "ilbmtoppm cannot read it"
    return
  fi
  size=$(pamfile -size "$ppm")
  if [ "$size" != "$(cat "$2.size")" ]; then
    wrong "ilbmtoppm reads size '$size', written $(cat "$2.size")"
  else
    tail -c "$(echo "$size" | awk '{ print $1 * $2 * 3 }')" "$ppm" | cmp -s - "$2.rgb" ||
      wrong "ilbmtoppm reads other pixels"
  fi
  ok=$?
  rm -f "$ppm"
  return $ok
}
