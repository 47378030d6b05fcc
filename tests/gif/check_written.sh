# ImageMagick reads the GIF files the writer made in gif_tests (tests/support/read_back.sh runs
# this check on each): each must have the size and the pixels kept beside it.
files='w_*.gif'
check() {
  same_size "$1[0]" "$2.size" || return 1
  convert "$1[0]" -alpha off -depth 8 rgb:- | cmp -s - "$2.rgb" ||
    wrong "ImageMagick reads other pixels"
}
