# ImageMagick reads the icons the writer made in ico_tests (tests/support/read_back.sh runs this
# check on each): each must have the size and the RGBA pixels kept beside it (the alpha from
# the icon's mask).
files='w_*.ico'
check() {
  count=$(identify "$1" 2>/dev/null | wc -l)
  [ "$count" -eq 1 ] || { wrong "ImageMagick finds $count images, written 1"; return 1; }
  same_size "$1" "$2.size" || return 1
  convert "$1" -depth 8 rgba:- | cmp -s - "$2.rgba" || wrong "ImageMagick reads other pixels"
}
