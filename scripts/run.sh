#!/usr/bin/env bash
# Starts quorvale under Wine: scripts/run.sh [FILE]
# Shows a picture through the browser plug-in instead, in the small browser of our own:
#   scripts/run.sh --browser [--full] [--chunk N] [--delay MS] [FILE]
#   (embedded in a page, or --full as the whole page; streamed N bytes a write, MS apart)
# Sets the machine up and builds when needed, then opens FILE (a sample picture of our own
# when none is named). With a display the program runs until it is closed. Without one it
# runs on a private Xvfb screen inside a Wine desktop: a screenshot of the frame is saved a
# few seconds after the start, then the program is closed.
set -euo pipefail
browser=0
HOSTARGS=()
while [ $# -ge 1 ]; do
  case $1 in
    --browser) browser=1; shift ;;
    --full) HOSTARGS+=(/full); shift ;;
    --chunk) HOSTARGS+=("/chunk:$2"); shift 2 ;;
    --delay) HOSTARGS+=("/delay:$2"); shift 2 ;;
    *) break ;;
  esac
done
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="${QV_BUILD_DIR:-$ROOT/build}"
export QV_BUILD_DIR="$BUILD"

bash scripts/setup.sh >/dev/null
bash scripts/build.sh x86_64 >/dev/null
BIN="$BUILD/x86_64/bin"
PROGRAM=quorvale.exe
[ $browser = 1 ] && PROGRAM=nphost.exe
[ -f "$BIN/$PROGRAM" ] || { echo "run.sh: $PROGRAM was not built" >&2; exit 1; }
# the host image library is built beside the program, which loads it from its own folder
[ $browser = 1 ] || [ -f "$BIN/IMGHOST.DLL" ] || { echo "run.sh: IMGHOST.DLL was not built beside quorvale.exe" >&2; exit 1; }

if [ $# -ge 1 ]; then
  FILE=$(readlink -f "$1")
  [ -f "$FILE" ] || { echo "run.sh: no file $1" >&2; exit 2; }
else
  FILE="$BUILD/sample.bmp"
  [ -f "$FILE" ] || python3 tools/mkres.py sample "$FILE"
  if [ $browser = 1 ]; then
    # the plug-in shows JPEG and KVX pictures: the sample as a progressive JPEG
    [ -f "$BUILD/sample.jpg" ] || convert "$FILE" -quality 85 -interlace JPEG "$BUILD/sample.jpg"
    FILE="$BUILD/sample.jpg"
  fi
fi

. scripts/wineenv.sh
headless=0
[ -n "${DISPLAY:-}" ] || headless=1
qv_wine_start
trap qv_wine_stop EXIT
# the plug-ins find the codec library KVXN13.DLL in the build's folder through this key
wine reg add 'HKLM\Software\MorvaneImaging\Dll\KVXN13' /ve /d "$(winepath -w "$BIN")" /f >/dev/null 2>&1 || true
WINFILE=$(winepath -w "$FILE" 2>/dev/null)
cd "$BIN"

if [ $headless = 0 ]; then
  wine "$PROGRAM" "${HOSTARGS[@]}" "$WINFILE"
  exit 0
fi

SHOT="${QV_SHOT:-$BUILD/run-shot.png}"
wine explorer /desktop=quorvale,1024x768 "$PROGRAM" "${HOSTARGS[@]}" "$WINFILE" >/dev/null 2>&1 &
runner=$!
sleep "${QV_SHOT_DELAY:-6}"
xwd -root -silent | convert xwd:- -crop 1024x768+0+0 +repage "$SHOT"
echo "run.sh: screenshot in $SHOT"
# close the program as a user would (its settings are written at exit), then the desktop
wine explorer /desktop=quorvale,1024x768 taskkill /im "$PROGRAM" >/dev/null 2>&1 || true
sleep 2
kill "$runner" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
