#!/usr/bin/env bash
# Checks the install and the Debian package: installs BUILD_DIR into a scratch prefix and looks at
# every file a user gets; runs the installed three-capture and compares its frames with the
# build's; then builds the package (scripts/package.sh, into build-deb), reads its metadata and
# contents, runs the packaged three-capture the same way and lets lintian judge it.
#
# usage: scripts/check-install.sh BUILD_DIR
# Needs desktop-file-utils, man-db, lintian and dpkg-dev. Leaves nothing outside the build folders.
# Exit status 0 when all is well, 1 on a fault.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1/three-capture" ]; then
    echo "usage: check-install.sh BUILD_DIR (a configured and built tree)" >&2
    exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Every tool's temporary files too (lintian leaves some behind otherwise).
mkdir "$scratch/tmp"
export TMPDIR="$scratch/tmp"

failures=0
fail() {
    echo "check-install: FAIL: $*"
    failures=$((failures + 1))
}

frame_bytes=$((320 * 240 * 3))
whole_show_frames=1201

# The build's own frames of the whole show without keys, from its DATA.
(cd "$build" && ./three-capture --raw "$scratch/build.rgb" > /dev/null 2>&1) ||
    fail "the build's three-capture failed"
if [ "$(stat -c %s "$scratch/build.rgb" 2> /dev/null)" != $((frame_bytes * whole_show_frames)) ]; then
    fail "the build's three-capture did not write $whole_show_frames frames"
fi

# Runs the three-capture of an installed tree rooted at $1 (bin under it) and compares its frames
# with the build's. $2 names the tree in messages.
check_installed_frames() {
    local prefix=$1 label=$2 bindir
    for bindir in bin games; do
        [ -x "$prefix/$bindir/three-capture" ] && break
    done
    mkdir -p "$scratch/empty"
    # From an empty folder, reading the installed DATA.
    (cd "$scratch/empty" && "$prefix/$bindir/three-capture" --data "$prefix/share/three" \
        --raw "$scratch/$label.rgb" > /dev/null 2>&1) || fail "$label: three-capture failed"
    [ -z "$(ls -A "$scratch/empty" | grep -v '^Error.log$')" ] ||
        fail "$label: three-capture left more than Error.log in the folder it ran in"
    rm -f "$scratch/empty/Error.log"
    cmp -s "$scratch/build.rgb" "$scratch/$label.rgb" ||
        fail "$label: three-capture's frames differ from the build's"
    # Without --data it finds the installed DATA itself.
    (cd "$scratch/empty" && "$prefix/$bindir/three-capture" --raw "$scratch/$label-found.rgb" \
        > /dev/null 2>&1) || fail "$label: three-capture failed without --data"
    rm -f "$scratch/empty/Error.log"
    cmp -s "$scratch/build.rgb" "$scratch/$label-found.rgb" ||
        fail "$label: three-capture without --data did not read the installed DATA"
}

# Width and height stored in a PNG file's header, as "WxH".
png_size() {
    local bytes
    read -r -a bytes < <(od -An -tu1 -j16 -N8 "$1")
    [ ${#bytes[@]} -eq 8 ] || return 1
    echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}

# The files every install holds, relative to the prefix ("bin" stands for the programs' folder).
icon_sizes=(16 24 32 48 64 128 256)
expected=(bin/three bin/three-capture
          share/three/DATA/PIC/LOGO.BMP share/three/DATA/PIC/disturb3.BMP
          share/three/DATA/PIC/drimsel.BMP share/three/DATA/PIC/testcard.BMP
          share/three/DATA/PIC/vurtek.BMP share/three/DATA/three.xm
          share/applications/three.desktop
          share/man/man6/three.6.gz share/man/man1/three-capture.1.gz
          share/doc/three/README.md share/doc/three/FIDELITY.md share/doc/three/LICENSE
          share/doc/three/THIRD-PARTY.md share/doc/three/copyright share/doc/three/changelog.gz)
for size in "${icon_sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/three.png")
done
for page in "$root"/docs/*.md "$root"/docs/*.png; do
    expected+=("share/doc/three/docs/${page##*/}")
done

# The manual pages of the tree rooted at `1` (`2` names it in messages) name the README and the
# DATA under the prefix `3` that tree was installed for (in their source, without the escapes of
# a hyphen, a break point and a word not to hyphenate).
check_page_paths() {
    local root=$1 label=$2 page text path
    for page in share/man/man6/three.6.gz share/man/man1/three-capture.1.gz; do
        text=$(gzip -dc "$root/$page" | sed -e 's/\\-/-/g' -e 's/\\://g' -e 's/\\%//g')
        for path in "$3/share/doc/three/README.md" "$3/share/three/DATA"; do
            grep -qF "$path" <<< "$text" || fail "$label: $page does not name $path"
        done
    done
}

# --- 1. cmake --install into a scratch prefix.
prefix="$scratch/prefix"
if ! cmake --install "$build" --prefix "$prefix" > "$scratch/install.log" 2>&1; then
    fail "cmake --install failed:"
    sed 's/^/    /' "$scratch/install.log"
fi
for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "install: $file is missing"
done
for file in bin/three bin/three-capture; do
    [ -x "$prefix/$file" ] || fail "install: $file is not executable"
done
for size in "${icon_sizes[@]}"; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/three.png"
    [ "$(png_size "$icon" 2> /dev/null)" = "${size}x${size}" ] ||
        fail "install: the ${size}x${size} icon is not a ${size} x ${size} PNG"
done
[ -e "$prefix/share/three/DATA/SCREEN" ] && fail "install: the empty SCREEN folder is installed"
if ! desktop-file-validate "$prefix/share/applications/three.desktop" > "$scratch/desktop.log" 2>&1; then
    fail "install: the desktop entry is not valid:"
    sed 's/^/    /' "$scratch/desktop.log"
fi
grep -qx 'Exec=three --desktop' "$prefix/share/applications/three.desktop" ||
    fail "install: the desktop entry does not start three --desktop"
for page in share/man/man6/three.6.gz share/man/man1/three-capture.1.gz; do
    # groff's warnings (bad requests, lines that do not fit) go to standard error.
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/$page" 2>&1 > /dev/null)
    [ -z "$warnings" ] || fail "install: $page: $warnings"
    lexgrog "$prefix/$page" > /dev/null 2>&1 || fail "install: lexgrog finds no NAME line in $page"
done
check_page_paths "$prefix" install "$prefix"
check_installed_frames "$prefix" installed

# --- 2. The Debian package.
if ! deb=$(bash "$root/scripts/package.sh" "$root/build-deb" 2> "$scratch/package.log" | tail -n 1) ||
    [ ! -f "$deb" ]; then
    fail "scripts/package.sh failed:"
    sed 's/^/    /' "$scratch/package.log"
else
    echo "check-install: package $deb"
    depends=$(dpkg-deb --field "$deb" Depends)
    for library in libsdl2-2.0-0 libopenmpt0 zlib1g; do
        grep -qE "(^|, )$library( |,|$)" <<< "$depends" || fail "package: Depends lacks $library: $depends"
    done
    [ "$(dpkg-deb --field "$deb" Recommends)" = ffmpeg ] || fail "package: Recommends is not ffmpeg"
    [ "$(dpkg-deb --field "$deb" Section)" = games ] || fail "package: Section is not games"
    dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./||' > "$scratch/contents.txt"
    for file in "${expected[@]}"; do
        case $file in
            bin/three) file=games/three ;;  # games live in /usr/games
        esac
        grep -qx "usr/$file" "$scratch/contents.txt" || fail "package: usr/$file is missing"
    done
    mkdir -p "$scratch/root"
    dpkg-deb -x "$deb" "$scratch/root"
    check_page_paths "$scratch/root/usr" package /usr
    check_installed_frames "$scratch/root/usr" packaged
    # Errors fail; warnings and notes are shown for the record.
    lintian --display-info --fail-on error "$deb" > "$scratch/lintian.log" 2>&1
    status=$?
    grep -v 'running with root privileges' "$scratch/lintian.log" | sed 's/^/    lintian: /'
    [ "$status" -eq 0 ] || fail "package: lintian reports errors"
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "check-install: the install and the package hold what they should"
exit 0
