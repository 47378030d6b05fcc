#!/usr/bin/env bash
# The GIF writer and the uncompressed TIFF writer beside ImageMagick's on the same pictures, in
# one run: qvbench times ours (under Wine, in-process, 4000 x 3000: an 8-bit palette picture
# for GIF, a 24-bit one for TIFF) and writes each picture as a BMP file; ImageMagick then
# times writing the same pixels as GIF and as uncompressed TIFF (-bench, in-process). It reads
# a memory-mapped copy of each picture; the time of reading it alone is taken off its
# figures, and it runs with memory limits high enough to keep every image in memory. Its
# figures are given for one thread (ours are single-threaded) and for its best thread count.
#   tests/bench/compare_codecs.sh     (after scripts/build.sh x86_64)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
BIN="${QV_BUILD_DIR:-$ROOT/build}/x86_64/bin"
. scripts/wineenv.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { echo "Z:${1//\//\\}"; }

echo "== ours"
QVB_GIF_BMP="$(win "$work/gif.bmp")" wine "$BIN/qvbench.exe" gif 2>/dev/null | grep -i 'write'
QVB_CODECS_BMP="$(win "$work/rgb.bmp")" wine "$BIN/qvbench.exe" codecs_TgaTifPcx 2>/dev/null |
  grep 'TIFF 24-bit, write'
convert "$work/gif.bmp" "$work/gif.mpc"
convert "$work/rgb.bmp" "$work/rgb.mpc"

limits=(-limit memory 8GiB -limit map 16GiB -limit area 8GP -limit width 64KP -limit height 64KP)
# Seconds per run of reading `src` and writing `out`: for one thread and the best thread count
bench() {
  local src=$1 out=$2
  shift 2
  convert "${limits[@]}" -bench 3 "$src" "$@" "$out" 2>&1 |
    awk '/Performance\[/ { n = $1; sub(/.*\[/, "", n); sub(/\].*/, "", n); s = 1 / ($3 + 0);
                           if (n == 1) one = s; if (best == "" || s < best) best = s }
         END { printf "%.4f %.4f\n", one, best }'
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
