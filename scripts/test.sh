#!/usr/bin/env bash
# Sets up the machine, builds both targets and runs every test (x86_64, under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
start=$(date +%s)
bash scripts/setup.sh
bash scripts/build.sh all
. scripts/wineenv.sh
QV_OWN_DISPLAY=1 qv_wine_start
trap qv_wine_stop EXIT
rc=0
# One test program at a time: the window tests share one display, its cursor and its
# foreground window, and would disturb each other when run side by side.
(cd "${QV_BUILD_DIR:-$ROOT/build}/x86_64" && ctest --output-on-failure "$@") || rc=$?
echo "test.sh: $(( $(date +%s) - start )) s"
exit $rc
