#!/usr/bin/env bash
# The GIF writer and the uncompressed TIFF writer beside ImageMagick's on the same pictures, in
# one run: qvbench times ours (under Wine, in-process, 4000 x 3000: an 8-bit palette picture
# for GIF, a 24-bit one for TIFF) and writes each picture as a BMP file; ImageMagick then
# times writing the same pixels as GIF and as uncompressed TIFF (-bench, in-process). It reads
# a memory-mapped copy of each picture; the time of reading it alone is taken off its
# figures, and it runs with memory limits high enough to keep every image in memory. Its
# figures are given for one thread (ours are single-threaded) and for its best thread count.
#   tests/bench/compare_codecs.sh     (after scripts/build.sh x86_64)
. "$(dirname "$0")/compare_common.sh"

echo "== ours"
QVB_GIF_BMP="$(win "$work/gif.bmp")" wine "$BIN/qvbench.exe" gif 2>/dev/null | grep -i 'write'
QVB_CODECS_BMP="$(win "$work/rgb.bmp")" wine "$BIN/qvbench.exe" codecs_TgaTifPcx 2>/dev/null |
  grep 'TIFF 24-bit, write'
convert "$work/gif.bmp" "$work/gif.mpc"
convert "$work/rgb.bmp" "$work/rgb.mpc"

# Seconds per run of reading `src` and writing `out`: for one thread and the best thread count
bench() {
  local src=$1 out=$2
  shift 2
  im_bench 3 "$src" "$@" "$out"
}
echo "== ImageMagick $(convert -version | awk 'NR==1 { print $3 }') (seconds, reading taken off)"
printf "  %-34s %12s %12s\n" "writer" "1 thread" "best"
row() {
  local label=$1 src=$2 out=$3
  shift 3
  read -r b1 bN < <(bench "$src" null:)
  read -r one best < <(bench "$src" "$out" "$@")
  awk -v l="$label" -v a="$one" -v b="$best" -v ba="$b1" -v bb="$bN" \
    'BEGIN { printf "  %-34s %10.4f s %10.4f s\n", l, a - ba, b - bb }'
}
row "GIF, 8-bit" "$work/gif.mpc" "$work/out.gif"
row "TIFF 24-bit, uncompressed" "$work/rgb.mpc" "$work/out.tif" -compress none
