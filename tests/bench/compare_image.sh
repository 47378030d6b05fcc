#!/usr/bin/env bash
# The image plug-in's operations beside ImageMagick's on the same 4000 x 3000 24-bit picture,
# in one run: qvbench times ours (under Wine) and writes the picture; ImageMagick then times
# -negate, -flop, -flip, -rotate 90, -rotate 30, -resize 50% and 173% (its default filter and
# the Box filter, which is area averaging) on it. ImageMagick reads a memory-mapped copy of the
# picture; the time of reading it alone is taken off each of its figures, and it runs with
# memory limits high enough to keep every image in memory. Its figures are given for one
# thread (ours are single-threaded, as the plug-in is) and for its best thread count.
#   tests/bench/compare_image.sh     (after scripts/build.sh x86_64)
. "$(dirname "$0")/compare_common.sh"

echo "== ours"
QVB_IMAGE_BMP="$(win "$work/src.bmp")" wine "$BIN/qvbench.exe" image_operations 2>/dev/null
convert "$work/src.bmp" "$work/src.mpc"

# Seconds per run of one command on the picture: for one thread and the best thread count
bench() { im_bench 2 "$work/src.mpc" "$@" null:; }
read -r base1 baseN < <(bench)
echo "== ImageMagick $(convert -version | awk 'NR==1 { print $3 }') (seconds, reading taken off: ${base1} / ${baseN})"
printf "  %-34s %12s %12s\n" "operation" "1 thread" "best"
for op in "-negate" "-flop" "-flip" "-rotate 90" "-rotate 30" "-resize 50%" "-resize 173%" \
          "-filter Box -resize 50%" "-filter Box -resize 173%"; do
  # shellcheck disable=SC2086
  read -r one best < <(bench $op)
  awk -v op="$op" -v a="$one" -v b="$best" -v ba="$base1" -v bb="$baseN" \
    'BEGIN { printf "  %-34s %10.4f s %10.4f s\n", op, a - ba, b - bb }'
done
