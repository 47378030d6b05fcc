#!/usr/bin/env bash
# Installs everything the build, the tests and the run need: scripts/setup.sh [STEP]
#   (none)    all of it: the packages, then libtiff and libjpeg-turbo for both targets
#   packages  the packages alone
#   x86_64|i686  the cross-built libraries of one target alone (after the packages)
# Idempotent: a second run does nothing but check. The cross-built libtiff and libjpeg-turbo
# live in a cache prefix outside the work tree (scripts/deps.sh) and are reused when present;
# the two targets' libraries, and the two libraries of a target, are built side by side.
# It runs the same as root or as a user with sudo: only the package installs and the
# creation of the cache folder need root; sudo is then asked for those alone.
set -euo pipefail
step=${1:-all}
case $step in
  all|packages|x86_64|i686) ;;
  *) echo "usage: $0 [packages|x86_64|i686]" >&2; exit 2 ;;
esac
. "$(dirname "$0")/deps.sh"

CACHE="$QV_DEPS_ROOT"
SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"
# sudo starts its command with a clean environment: the frontend is given on the command line
APT="$SUDO env DEBIAN_FRONTEND=noninteractive apt-get"

# ghostscript renders the pages of the test printer (platform/printer) for the print tests
PKGS="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix
 mingw-w64-tools binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 cmake make
 wine wine64 xvfb xauth x11-apps x11-utils imagemagick googletest dpkg-dev xdotool python3 netpbm
 nasm libjpeg-turbo-progs
 ghostscript"

install_packages() {
  need=""
  for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="$need $p"
  done
  # deb-src in a sources file of our own, so the source packages can be fetched
  SRCLIST=/etc/apt/sources.list.d/quorvale-src.sources
  if [ ! -f "$SRCLIST" ]; then
    src_uris=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    [ -n "$src_uris" ] || src_uris="http://deb.debian.org/debian"
    $SUDO tee "$SRCLIST" >/dev/null <<SRC
Types: deb-src
URIs: $src_uris
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    need="$need __update"
  fi
  if [ -n "$need" ]; then
    $APT update -qq
    pk=$(echo "$need" | tr ' ' '\n' | grep -v '^__update$' | grep -v '^$' | tr '\n' ' ' || true)
    # wine32 must never come along: with it /usr/bin/wine picks the 32-bit loader
    [ -z "$pk" ] || $APT install -y -qq --no-install-recommends $pk
  fi
  if dpkg-query -W -f='${Status}' wine32 2>/dev/null | grep -q "install ok installed"; then
    echo "setup: wine32 is installed; removing it (this machine cannot run 32-bit code)"
    $APT remove -y -qq wine32 || true
  fi
}

# The cache folder is made once (with root where its parent needs it) and belongs to whoever
# runs this, so the source fetches and builds below need no root.
make_cache() {
  if [ ! -d "$CACHE" ]; then
    mkdir -p "$CACHE" 2>/dev/null || $SUDO install -d -o "$(id -u)" -g "$(id -g)" "$CACHE"
  fi
}

# The Debian source packages, fetched once for both targets.
fetch_sources() {
  mkdir -p "$CACHE/src"
  (
    flock 8
    cd "$CACHE/src"
    [ -d tiff-src ] || { rm -rf tiff-*/ ; apt-get source -qq tiff >/dev/null 2>&1 || apt-get source tiff; mv "$(ls -d tiff-*/ | head -n1)" tiff-src; }
    [ -d jpeg-src ] || { rm -rf libjpeg-turbo-*/ ; apt-get source -qq libjpeg-turbo >/dev/null 2>&1 || apt-get source libjpeg-turbo; mv "$(ls -d libjpeg-turbo-*/ | head -n1)" jpeg-src; }
  ) 8>"$CACHE/.lock-src"
}

# One library for one target: configure, build, install into the target's prefix.
build_lib() {
  local name=$1 src=$2 b=$3 tc=$4 prefix=$5; shift 5
  cmake -S "$src" -B "$b/$name" -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$b/$name.log" 2>&1 || { tail -n 30 "$b/$name.log"; return 1; }
  cmake --build "$b/$name" -j"$(nproc)" >>"$b/$name.log" 2>&1 && cmake --install "$b/$name" >>"$b/$name.log" 2>&1 \
    || { tail -n 30 "$b/$name.log"; return 1; }
}

# Cross-built static libraries, one prefix per target. One builder per target at a time: a
# second setup run waits here and then finds the work done.
build_deps() {
  local host=$1 prefix="$CACHE/$1"
  exec 9>"$CACHE/.lock-$host"
  flock 9
  if [ -f "$prefix/.done" ]; then
    flock -u 9
    return 0
  fi
  fetch_sources
  mkdir -p "$prefix"
  local tc="$CACHE/toolchain-$host.cmake"
  cat >"$tc" <<TC
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${host%%-*})
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
TC
  local b="$CACHE/build-$host"
  rm -rf "$b"; mkdir -p "$b"
  # the two libraries do not use each other (libtiff is built without JPEG): side by side
  build_lib jpeg "$CACHE/src/jpeg-src" "$b" "$tc" "$prefix" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF &
  local jpeg=$!
  build_lib tiff "$CACHE/src/tiff-src" "$b" "$tc" "$prefix" \
    -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF \
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Djpeg=OFF -Dzlib=OFF -Dlibdeflate=OFF -Dpixarlog=OFF \
    -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF &
  local tiff=$! rc=0
  wait $jpeg || rc=1
  wait $tiff || rc=1
  [ $rc = 0 ] || { echo "setup: the libraries for $host could not be built" >&2; return 1; }
  touch "$prefix/.done"
  flock -u 9
}

case $step in
  packages) install_packages ;;
  x86_64|i686) make_cache; build_deps "$step-w64-mingw32" ;;
  all)
    install_packages
    make_cache
    # both targets side by side
    build_deps x86_64-w64-mingw32 & d64=$!
    build_deps i686-w64-mingw32 & d32=$!
    rc=0
    wait $d64 || rc=1
    wait $d32 || rc=1
    [ $rc = 0 ] || exit 1
    echo "setup: ready (deps in $CACHE)"
    ;;
esac
