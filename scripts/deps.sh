# Sourced by setup.sh and build.sh: the one place that names the prefix of the cross-built
# libtiff and libjpeg-turbo (a folder per target below it). setup.sh builds into it when a
# target's folder is missing; build.sh hands it to CMake. It lies outside the work tree and
# is shared by every checkout on the machine. The last folder is a version: a build with other
# options goes to a new folder, so a machine with an older cache ends with the current build and
# a build reading the old folder at the same time is never disturbed (v2: libjpeg-turbo with its
# SIMD code, assembled by nasm).
QV_DEPS_ROOT="${QV_DEPS_ROOT:-/var/cache/quorvale-deps/v2}"
