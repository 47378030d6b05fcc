#!/usr/bin/env bash
# Sets up the machine, builds both targets and runs every test (x86_64, under Wine):
#   scripts/test.sh [CTEST ARGUMENTS]
# Two branches run side by side after the packages are in: the 64-bit libraries, build and
# tests; and the 32-bit libraries and build (at a lower priority, its output in
# build/i686.log). The test programs run side by side too, each on an X display and in a Wine
# prefix of its own (tests/support/qvt_run.py). At the end it prints how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="${QV_BUILD_DIR:-$ROOT/build}"
mkdir -p "$BUILD"
TIMES=$(mktemp)
branch32=""
# an interrupted run leaves no 32-bit set-up or build behind: the branch runs in a process
# group of its own, which is ended whole
trap 'rm -f "$TIMES"; [ -z "$branch32" ] || kill -- -"$branch32" 2>/dev/null || true' EXIT
t0=$(date +%s)

# stage NAME COMMAND...: runs the command and notes when it began and how long it took
stage() {
  local name=$1 s rc=0
  shift
  s=$(date +%s)
  "$@" || rc=$?
  printf '%s\t%d\t%d\t%s\n' "$name" $((s - t0)) $(($(date +%s) - s)) \
    "$([ $rc = 0 ] && echo ok || echo "failed ($rc)")" >>"$TIMES"
  return $rc
}

report() {
  echo
  echo "test.sh: stages (seconds from the start, seconds taken)"
  sort -t$'\t' -k2,2n -k3,3n "$TIMES" | while IFS=$'\t' read -r name at took how; do
    printf '  %-22s at %4d  took %4d  %s\n' "$name" "$at" "$took" "$how"
  done
  printf '  %-22s %18d\n' "total" $(($(date +%s) - t0))
}

stage "set-up: packages" bash scripts/setup.sh packages || { report; exit 1; }

# the 32-bit branch: nothing runs its code here, so it only has to be done by the end
set -m
(
  stage "set-up: deps i686" nice -n 10 bash scripts/setup.sh i686 &&
    stage "build i686" nice -n 10 bash scripts/build.sh i686
) >"$BUILD/i686.log" 2>&1 </dev/null &
branch32=$!
set +m

rc=0
stage "set-up: deps x86_64" bash scripts/setup.sh x86_64 &&
  stage "build x86_64" bash scripts/build.sh x86_64 &&
  stage "tests x86_64" bash -c 'cd "$1/x86_64" && shift && ctest --output-on-failure -j"$(nproc)" "$@"' \
    _ "$BUILD" "$@" || rc=$?

if ! wait "$branch32"; then
  echo "test.sh: the 32-bit set-up or build failed; the end of $BUILD/i686.log:" >&2
  tail -n 40 "$BUILD/i686.log" >&2
  [ $rc != 0 ] || rc=1
fi
branch32=""
report
exit $rc
