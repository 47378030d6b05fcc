# ImageMagick and djpeg read the files Save As wrote in npkvxj32_tests
# (tests/support/read_back.sh runs this check on each): each s_NAME has its size in
# s_NAME.size; a BMP must give exactly the pixels of s_NAME.rgb (raw RGB rows, top first), a
# JPEG must decode with djpeg and, when s_NAME.cmyk is there, give exactly those CMYK samples.
files='s_*.bmp s_*.jpg'
check() {
  same_size "$1" "$1.size" || return 1
  case $1 in
  *.bmp)
    convert "$1" -depth 8 rgb:- | cmp -s - "$1.rgb" ||
      wrong "ImageMagick reads other pixels than the plug-in wrote" ;;
  *.jpg)
    djpeg -ppm "$1" >/dev/null || wrong "djpeg cannot read it"
    if [ -e "$1.cmyk" ]; then
      convert "$1" -depth 8 cmyk:- | cmp -s - "$1.cmyk" ||
        wrong "ImageMagick reads other CMYK samples than the source's"
    fi ;;
  esac
}
