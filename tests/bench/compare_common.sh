# Sourced by the compare_*.sh scripts: the project folder as current folder, the x86_64
# binaries (BIN), Wine's settings, a temporary folder (work) removed at the end, and the
# ImageMagick timing helper.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
ROOT=$(pwd)
BIN="${QV_BUILD_DIR:-$ROOT/build}/x86_64/bin"
. scripts/wineenv.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A Unix path as Wine's Z: path
win() { echo "Z:${1//\//\\}"; }

# Memory limits high enough to keep every image in memory
im_limits=(-limit memory 8GiB -limit map 16GiB -limit area 8GP -limit width 64KP -limit height 64KP)

# im_bench RUNS ARGS...: seconds per run of `convert ARGS` for one thread and for the best
# thread count, as "one best"
im_bench() {
  local runs=$1
  shift
  convert "${im_limits[@]}" -bench "$runs" "$@" 2>&1 |
    awk '/Performance\[/ { n = $1; sub(/.*\[/, "", n); sub(/\].*/, "", n); s = 1 / ($3 + 0);
                           if (n == 1) one = s; if (best == "" || s < best) best = s }
         END { printf "%.4f %.4f\n", one, best }'
}
