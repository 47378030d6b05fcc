#!/usr/bin/env bash
# The JPEG/KVX plug-in beside libjpeg-turbo's own programs and ImageMagick on the same
# 4000 x 3000 JPEG, in one run: qvbench times opening and saving through QV_Fmt_Load /
# QV_Fmt_Save against the codec library itself (under Wine) and leaves the JPEG; then, natively,
# djpeg decodes it to RGB and throws the rows away, and cjpeg encodes djpeg's pixels of it with
# about the plug-in's quality tables and subsampling (best of several runs each, the programs'
# start included). The plug-in's open and save are held to 1.15 times those. ImageMagick's
# figures follow, for one thread and for its best thread count.
#   tests/bench/compare_jpeg.sh     (after scripts/build.sh x86_64)
. "$(dirname "$0")/compare_common.sh"

echo "== ours"
ours=$(QVB_JPEG_FILE="$(win "$work/src.jpg")" wine "$BIN/qvbench.exe" qvjpeg_open_save 2>/dev/null)
echo "$ours"
# seconds of the plug-in's open and save
plugin() { echo "$ours" | awk -v w="$1" '$0 ~ w ", through the plug-in" { sub(/.*\(/, ""); sub(/ s\).*/, ""); print }'; }
open_ours=$(plugin open)
# seconds of writing a fresh picture-sized block once, which djpeg (rows dropped) never pays
touch_ours=$(echo "$ours" | awk '/a fresh picture-sized block/ { sub(/.*\(/, ""); sub(/ s\).*/, ""); print }')
save_ours=$(plugin save)

# best-of RUNS seconds of a command line, the program's start included
best_of() {
  local runs=$1 best="" t0 t1 t
  shift
  for _ in $(seq 1 "$runs"); do
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    t=$((t1 - t0))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v n="$best" 'BEGIN { printf "%.4f\n", n / 1e9 }'
}
djpeg -rgb -ppm "$work/src.jpg" >"$work/src.ppm"
open_djpeg=$(best_of 7 djpeg -rgb -outfile /dev/null "$work/src.jpg")
# the plug-in's preset row 4: quality numbers 20 and 22 (about quality 84 and 83) at 2/1/1
save_cjpeg=$(best_of 7 cjpeg -quality 84,83 -sample 2x1 -outfile /dev/null "$work/src.ppm")
echo "== libjpeg-turbo $(djpeg -version 2>&1 | awk 'NR==1 { print $3 }'), native (seconds)"
ratio() {
  awk -v l="$1" -v a="$2" -v b="$3" 'BEGIN {
    r = a / b; printf "  %-34s %10.4f s  ours %.4f s  %.2fx%s\n", l, b, a, r, r <= 1.15 ? "" : "  (over 1.15x)" }'
}
ratio "open: djpeg to RGB, rows dropped" "$open_ours" "$open_djpeg"
ratio "save: cjpeg from a PPM" "$save_ours" "$save_cjpeg"
awk -v a="$open_ours" -v t="$touch_ours" -v b="$open_djpeg" 'BEGIN {
  printf "  %-34s %10.4f s  of which the fresh picture %.4f s; without it %.2fx\n", "open, the picture kept in memory", a, t, (a - t) / b }'

# ImageMagick: seconds per run, for one thread and the best of all thread counts
bench() { im_bench 3 "$@"; }
convert "$work/src.jpg" "$work/src.mpc"
read -r base1 baseN < <(bench "$work/src.mpc" null:)
read -r open1 openN < <(bench "$work/src.jpg" null:)
read -r save1 saveN < <(bench "$work/src.mpc" -quality 84 -sampling-factor 2x1 "$work/out.jpg")
echo "== ImageMagick $(convert -version | awk 'NR==1 { print $3 }') (seconds)"
printf "  %-34s %12s %12s\n" "operation" "1 thread" "best"
awk -v a="$open1" -v b="$openN" 'BEGIN { printf "  %-34s %10.4f s %10.4f s\n", "open (read the JPEG)", a, b }'
awk -v a="$save1" -v b="$saveN" -v ba="$base1" -v bb="$baseN" \
  'BEGIN { printf "  %-34s %10.4f s %10.4f s\n", "save (write a JPEG)", a - ba, b - bb }'
