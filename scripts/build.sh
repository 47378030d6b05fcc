#!/usr/bin/env bash
# Configures and builds one or both targets: scripts/build.sh [x86_64|i686|all]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
. scripts/deps.sh
BUILD="${QV_BUILD_DIR:-$ROOT/build}"
which=${1:-all}
jobs=$(nproc)
build_one() {
  local arch=$1
  local dir="$BUILD/$arch"
  # configured once, and again whenever the dependency prefix changes
  if [ ! -f "$dir/CMakeCache.txt" ] || ! grep -qx "QV_DEPS_ROOT:PATH=$QV_DEPS_ROOT" "$dir/CMakeCache.txt"; then
    cmake -S "$ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$arch.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_DEPS_ROOT="$QV_DEPS_ROOT" >/dev/null
  fi
  cmake --build "$dir" -j"$jobs"
}
case $which in
  x86_64|i686) build_one "$which" ;;
  all) build_one x86_64; build_one i686 ;;
  *) echo "usage: $0 [x86_64|i686|all]" >&2; exit 2 ;;
esac
