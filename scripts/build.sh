#!/usr/bin/env bash
# Configures and builds one or both targets: scripts/build.sh [x86_64|i686|all]
# x86_64 builds everything, the tests included; i686 builds the deliverables alone (nothing
# runs its code here: its record layouts are checked by static_assert while it compiles).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
. scripts/deps.sh
BUILD="${QV_BUILD_DIR:-$ROOT/build}"
which=${1:-all}
jobs=$(nproc)
build_one() {
  local arch=$1
  local dir="$BUILD/$arch" tests=ON type=RelWithDebInfo
  # the 32-bit code never runs here: it is compiled as shipped, without debug information
  [ "$arch" = x86_64 ] || { tests=OFF; type=Release; }
  # configured once, and again whenever the dependency prefix, the build type or the choice
  # of tests changes
  if [ ! -f "$dir/CMakeCache.txt" ] || ! grep -qx "QV_DEPS_ROOT:PATH=$QV_DEPS_ROOT" "$dir/CMakeCache.txt" ||
     ! grep -qx "QV_TESTS:BOOL=$tests" "$dir/CMakeCache.txt" ||
     ! grep -qx "CMAKE_BUILD_TYPE:STRING=$type" "$dir/CMakeCache.txt"; then
    cmake -S "$ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$arch.cmake" \
      -DCMAKE_BUILD_TYPE=$type -DQV_DEPS_ROOT="$QV_DEPS_ROOT" -DQV_TESTS=$tests >/dev/null
  fi
  cmake --build "$dir" -j"$jobs"
}
case $which in
  x86_64|i686) build_one "$which" ;;
  all) build_one x86_64; build_one i686 ;;
  *) echo "usage: $0 [x86_64|i686|all]" >&2; exit 2 ;;
esac
