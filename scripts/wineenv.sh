# Sourced by the scripts: a private Wine prefix under the build tree and an X display.
# qv_wine_start starts Xvfb (when no display is usable) and the wineserver, and installs the
# test printer in the prefix; qv_wine_stop ends what it started.
: "${ROOT:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
QV_WINEPREFIX="${QV_BUILD_DIR:-$ROOT/build}/x86_64/wineprefix"
export WINEPREFIX="$QV_WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
QV_XVFB_PID=""

qv_wine_start() {
  if [ -z "${DISPLAY:-}" ] || [ "${QV_OWN_DISPLAY:-0}" = 1 ]; then
    local n=90 tries=0
    while [ $tries -lt 20 ]; do
      while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      QV_XVFB_PID=$!
      for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      # another run may have taken the same number at the same moment: try the next one
      if kill -0 "$QV_XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then break; fi
      n=$((n + 1)); tries=$((tries + 1))
    done
    export DISPLAY=":$n"
  fi
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
  fi
  wineserver -p >/dev/null 2>&1 </dev/null &
  sleep 0.2
  # The first Wine process of a session starts the system processes (services, explorer,
  # rpcss...), which inherit its output. Start them here, with no output to keep open, so
  # they never hold a test runner's pipe until the session ends.
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
  qv_wine_printer
}

# The printer "Quorvale PostScript" of the prefix (platform/printer): a colour PostScript
# printer whose jobs land in $QV_PRINTER_OUT, each replacing the one before. Installed once
# per prefix, when the build has made its installer.
QV_PRINTER_OUT="$(dirname "$QV_WINEPREFIX")/printer/page.ps"
qv_wine_printer() {
  local tool="$(dirname "$QV_WINEPREFIX")/bin/qvprinter.exe" mark="$WINEPREFIX/.qv-printer"
  [ -f "$tool" ] || return 0
  [ -f "$mark" ] && [ "$(cat "$mark")" = "$QV_PRINTER_OUT" ] && return 0
  mkdir -p "$(dirname "$QV_PRINTER_OUT")"
  if wine "$tool" "$ROOT/platform/printer/QVPS.PPD" "$QV_PRINTER_OUT" >/dev/null 2>&1 </dev/null; then
    echo "$QV_PRINTER_OUT" >"$mark"
  else
    echo "wineenv: the test printer could not be installed" >&2
  fi
}

qv_wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$QV_XVFB_PID" ]; then kill "$QV_XVFB_PID" 2>/dev/null || true; wait "$QV_XVFB_PID" 2>/dev/null || true; fi
}
