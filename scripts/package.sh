#!/usr/bin/env bash
# Builds the Debian package of three: a Release build of the programs with Debian's hardening
# flags, installed under /usr, packed by cpack -G DEB. Prints the package's path last.
#
# usage: scripts/package.sh [BUILD_DIR]     (default: build-deb beside this repository's README)
# Needs cmake, g++, pkg-config, libsdl2-dev, libopenmpt-dev and dpkg-dev (dpkg-shlibdeps works
# out the package's dependencies from the binaries).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-deb}
jobs=$(nproc 2>/dev/null || echo 2)

for tool in cmake cpack dpkg-buildflags dpkg-shlibdeps; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "package.sh: '$tool' is missing (Debian packages: cmake, dpkg-dev)" >&2
        exit 1
    }
done

# The flags Debian's own packages are built with (stack protector, fortified functions, full
# RELRO); none of them changes a computed value, so the frames stay those of any other build.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# The window program goes to /usr/games, as Debian's policy asks of a package in section games.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTHREE_INSTALL_GAMESDIR=games \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DTHREE_WITH_TESTS=OFF -DTHREE_WITH_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
rm -f "$build"/package/*.deb
if ! (cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1); then
    cat "$build/cpack.log" >&2
    exit 1
fi

shopt -s nullglob
packages=("$build"/package/*.deb)
if [ ${#packages[@]} -ne 1 ]; then
    echo "package.sh: cpack made ${#packages[@]} packages in $build/package, expected one" >&2
    exit 1
fi
echo "${packages[0]}"
