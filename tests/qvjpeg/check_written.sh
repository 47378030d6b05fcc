# ImageMagick reads every JPEG the plug-in wrote during qvjpeg_tests (tests/support/read_back.sh
# runs this check on each), with the pixels of the picture it was written from (each file's
# source is the raw RGB of the same name, its size WxH beside it).
files='*.jpg'
check() {
  identify "$1" >/dev/null || return 1
  # the mean difference per channel stays small at every quality row
  err=$(compare -metric MAE -size "$(cat "$2.size")" -depth 8 "rgb:$2.rgb" "$1" null: 2>&1 |
        sed 's/.*(\(.*\)).*/\1/')
  awk -v e="$err" 'BEGIN { exit (e + 0 > 0.08) }' || wrong "mean error $err"
}
