#!/usr/bin/env bash
# Installs everything the build, the tests and the run need. Idempotent: a second run
# does nothing but check. The cross-built libtiff and libjpeg-turbo live in a cache
# prefix outside the work tree (scripts/deps.sh) and are reused when present.
# It runs the same as root or as a user with sudo: only the package installs and the
# creation of the cache folder need root; sudo is then asked for those alone.
set -euo pipefail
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
# The cache folder is made once (with root where its parent needs it) and belongs to whoever
# runs this, so the source fetches and builds below need no root.
if [ ! -d "$CACHE" ]; then
  mkdir -p "$CACHE" 2>/dev/null || $SUDO install -d -o "$(id -u)" -g "$(id -g)" "$CACHE"
fi

# Cross-built static libraries, one prefix per target.
build_deps() {
  local host=$1 prefix="$CACHE/$1"
  [ -f "$prefix/.done" ] && return 0
  mkdir -p "$CACHE/src" "$prefix"
  (
    cd "$CACHE/src"
    [ -d tiff-src ] || { rm -rf tiff-*/ ; apt-get source -qq tiff >/dev/null 2>&1 || apt-get source tiff; mv "$(ls -d tiff-*/ | head -n1)" tiff-src; }
    [ -d jpeg-src ] || { rm -rf libjpeg-turbo-*/ ; apt-get source -qq libjpeg-turbo >/dev/null 2>&1 || apt-get source libjpeg-turbo; mv "$(ls -d libjpeg-turbo-*/ | head -n1)" jpeg-src; }
  )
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
  rm -rf "$b"; mkdir -p "$b/jpeg" "$b/tiff"
  cmake -S "$CACHE/src/jpeg-src" -B "$b/jpeg" -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF >"$b/jpeg.log" 2>&1 || { tail -n 30 "$b/jpeg.log"; return 1; }
  cmake --build "$b/jpeg" -j"$(nproc)" >>"$b/jpeg.log" 2>&1 && cmake --install "$b/jpeg" >>"$b/jpeg.log" 2>&1 \
    || { tail -n 30 "$b/jpeg.log"; return 1; }
  cmake -S "$CACHE/src/tiff-src" -B "$b/tiff" -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF \
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Djpeg=OFF -Dzlib=OFF -Dlibdeflate=OFF -Dpixarlog=OFF \
    -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF \
    >"$b/tiff.log" 2>&1 || { tail -n 30 "$b/tiff.log"; return 1; }
  cmake --build "$b/tiff" -j"$(nproc)" >>"$b/tiff.log" 2>&1 && cmake --install "$b/tiff" >>"$b/tiff.log" 2>&1 \
    || { tail -n 30 "$b/tiff.log"; return 1; }
  touch "$prefix/.done"
}
# One builder at a time: a second setup run waits here and then finds the work done.
mkdir -p "$CACHE"
exec 9>"$CACHE/.lock"
flock 9
build_deps x86_64-w64-mingw32
build_deps i686-w64-mingw32
flock -u 9
echo "setup: ready (deps in $CACHE)"
