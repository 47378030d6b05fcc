# djpeg (the host's libjpeg-turbo) and ImageMagick read the JPEG files the codec library wrote in
# kvxn13_tests (tests/support/read_back.sh runs this check on each): djpeg must give exactly the
# pixels the library decoded from each (w_NAME.rgb, raw RGB rows top first, beside
# w_NAME.jpg), ImageMagick the size in w_NAME.size.
files='w_*.jpg'
check() {
  pixels=0
  djpeg -rgb -ppm "$1" | convert ppm:- -depth 8 rgb:- | cmp -s - "$2.rgb" ||
    { wrong "djpeg reads other pixels than the library"; pixels=1; }
  same_size "$1" "$2.size" && [ "$pixels" -eq 0 ]
}
