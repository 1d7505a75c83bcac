#!/usr/bin/env bash
# Cross-builds the libraries the Windows programs link (SDL2, zlib, libopenmpt), and GoogleTest for
# the tests run under Wine, from Debian's own source packages with the mingw-w64 compilers, static,
# into a prefix. A prefix already built from
# the same source versions by this same script is kept as it is.
# usage: windows-deps.sh PREFIX [JOBS]
set -euo pipefail

prefix=$(realpath -m "${1:?usage: windows-deps.sh PREFIX [JOBS]}")
jobs=${2:-$(nproc)}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
host=x86_64-w64-mingw32
sources=(libsdl2 zlib libopenmpt googletest)

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# A deb-src entry for every Debian archive apt already uses (same mirror, same suites), unless
# apt already knows the source packages.
ensure_deb_src() {
    apt-cache showsrc zlib >/dev/null 2>&1 && [ -n "$(apt-cache showsrc zlib 2>/dev/null)" ] &&
        return 0
    local list=/etc/apt/sources.list.d/three-windows-src.sources entries=""
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] && [ "$file" != "$list" ] || continue
        # Each deb822 stanza of type deb on a Debian archive, again as deb-src.
        entries+=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
            /(^|\n)Types:[^\n]*deb/ && /URIs:[^\n]*debian/ {
                sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file")
        entries+=$'\n'
    done
    if [ -f /etc/apt/sources.list ]; then
        while read -r type rest; do
            [ "$type" = deb ] || continue
            case "$rest" in *debian*) ;; *) continue ;; esac
            entries+=$(printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' \
                $(awk '{ sub(/\[[^]]*\] */, ""); uri = $1; suite = $2; $1 = $2 = "";
                          sub(/^ +/, ""); print uri, suite, $0 }' <<<"$rest"))
            entries+=$'\n'
        done < /etc/apt/sources.list
    fi
    [ -n "${entries//[[:space:]]/}" ] || { echo "windows-deps.sh: no Debian archive in apt's sources" >&2; exit 1; }
    printf '%s\n' "$entries" | "${sudo[@]}" tee "$list" >/dev/null
    "${sudo[@]}" apt-get update -qq
}

ensure_deb_src

# The source versions apt offers now, and what the prefix was built from.
versions=""
for s in "${sources[@]}"; do
    v=$(apt-cache showsrc "$s" | awk '/^Version:/ { print $2 }' | sort -rV | tr '\n' ' ')
    [ -n "$v" ] || { echo "windows-deps.sh: no source package $s" >&2; exit 1; }
    versions+="$s $v"$'\n'
done
stamp="$versions$(sha256sum "${BASH_SOURCE[0]}" "$root/cmake/mingw-w64.cmake" | cut -d' ' -f1)"
if [ -f "$prefix/built-from" ] && [ "$(cat "$prefix/built-from")" = "$stamp" ]; then
    echo "windows-deps.sh: $prefix is built from these sources already" >&2
    exit 0
fi

rm -rf "$prefix"
mkdir -p "$prefix/src"
cd "$prefix/src"
# The newest version a mirror serves (a security update's source may be missing from a mirror
# that has its binaries).
while read -r s offered; do
    [ -n "$s" ] || continue
    got=""
    for v in $offered; do
        if apt-get source -qq "$s=$v" >/dev/null 2>&1; then got=$v; break; fi
    done
    [ -n "$got" ] || { echo "windows-deps.sh: cannot fetch the source of $s" >&2; exit 1; }
    echo "windows-deps.sh: $s $got" >&2
done <<<"$versions"
start=$SECONDS

cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_INSTALL_PREFIX="$prefix")

# zlib: the static library alone (Debian's tarball lacks the resource file of the DLL).
zlib_dir=$(find . -maxdepth 1 -type d -name 'zlib-*' | head -1)
cmake -S "$zlib_dir" -B build-zlib "${cross[@]}" -Wno-deprecated >/dev/null
cmake --build build-zlib -j"$jobs" --target zlibstatic >/dev/null
install -D -m644 build-zlib/libzlibstatic.a "$prefix/lib/libz.a"
install -D -m644 "$zlib_dir/zlib.h" build-zlib/zconf.h -t "$prefix/include"
echo "windows-deps.sh: zlib built at $((SECONDS - start)) s" >&2

# SDL2: the static library and SDL2main, no tests.
sdl_dir=$(find . -maxdepth 1 -type d -name 'libsdl2-*' | head -1)
cmake -S "$sdl_dir" -B build-sdl2 "${cross[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_TESTS=OFF -DSDL_INSTALL_TESTS=OFF >/dev/null
cmake --build build-sdl2 -j"$jobs" >/dev/null
cmake --install build-sdl2 >/dev/null
echo "windows-deps.sh: SDL2 built at $((SECONDS - start)) s" >&2

# libopenmpt: the library alone, static, no optional codec, no player, no examples.
openmpt_dir=$(find . -maxdepth 1 -type d -name 'libopenmpt-*' | head -1)
mkdir -p build-openmpt
(
    cd build-openmpt
    "../$openmpt_dir/configure" -q --host=$host --prefix="$prefix" \
        CC=$host-gcc-posix CXX=$host-g++-posix \
        --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
        --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
        --without-vorbisfile --without-portaudio --without-portaudiocpp --without-pulseaudio \
        --without-sndfile --without-flac >/dev/null
    make -s -j"$jobs" >/dev/null
    make -s install-libLTLIBRARIES install-includelibopenmptHEADERS install-pkgconfigDATA \
        >/dev/null 2>&1 || make -s install >/dev/null
)
echo "windows-deps.sh: libopenmpt built at $((SECONDS - start)) s" >&2

# GoogleTest: its own library and main, no GoogleMock.
gtest_dir=$(find . -maxdepth 1 -type d -name 'googletest-*' | head -1)
cmake -S "$gtest_dir" -B build-gtest "${cross[@]}" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >/dev/null
cmake --build build-gtest -j"$jobs" >/dev/null
cmake --install build-gtest >/dev/null
echo "windows-deps.sh: GoogleTest built at $((SECONDS - start)) s" >&2

rm -rf "$prefix/src"
printf '%s' "$stamp" > "$prefix/built-from"
echo "windows-deps.sh: built in $((SECONDS - start)) s with $jobs jobs into $prefix" >&2
