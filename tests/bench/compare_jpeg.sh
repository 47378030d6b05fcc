#!/usr/bin/env bash
# The JPEG/KVX plug-in beside ImageMagick on the same 4000 x 3000 JPEG, in one run: qvbench
# times opening and saving through QV_Fmt_Load / QV_Fmt_Save against the codec library itself
# (under Wine) and leaves the JPEG; ImageMagick then times reading it into memory and writing
# a JPEG of the same quality tables and subsampling from memory (the time of reading its own
# memory-mapped copy taken off). Its figures are for one thread (ours are single-threaded) and
# for its best thread count.
#   tests/bench/compare_jpeg.sh     (after scripts/build.sh x86_64)
. "$(dirname "$0")/compare_common.sh"

echo "== ours"
QVB_JPEG_FILE="$(win "$work/src.jpg")" wine "$BIN/qvbench.exe" qvjpeg_open_save 2>/dev/null

# Seconds per run: for one thread and the best of all thread counts
bench() { im_bench 3 "$@"; }
convert "$work/src.jpg" "$work/src.mpc"
read -r base1 baseN < <(bench "$work/src.mpc" null:)
read -r open1 openN < <(bench "$work/src.jpg" null:)
# the plug-in's preset row 4 is quality numbers 20/22 at 2/1/1: about quality 84
read -r save1 saveN < <(bench "$work/src.mpc" -quality 84 -sampling-factor 2x1 "$work/out.jpg")
echo "== ImageMagick $(convert -version | awk 'NR==1 { print $3 }') (seconds)"
printf "  %-34s %12s %12s\n" "operation" "1 thread" "best"
awk -v a="$open1" -v b="$openN" 'BEGIN { printf "  %-34s %10.4f s %10.4f s\n", "open (read the JPEG)", a, b }'
awk -v a="$save1" -v b="$saveN" -v ba="$base1" -v bb="$baseN" \
  'BEGIN { printf "  %-34s %10.4f s %10.4f s\n", "save (write a JPEG)", a - ba, b - bb }'
