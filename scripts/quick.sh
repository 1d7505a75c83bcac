#!/usr/bin/env bash
# One-step set-up for a fresh Debian 12 machine: installs what is missing, builds, and then
# either runs the show ("run") or the whole test suite ("test").
set -euo pipefail

action=${1:-run}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

# What building and running the show needs: a compiler, CMake, and the libraries it links.
run_packages=(cmake make g++ pkg-config libsdl2-dev libopenmpt-dev zlib1g-dev)
# What only the tests need: GoogleTest and Google Benchmark, a virtual X display driven by
# xdotool, ffmpeg for the videos, clang for its build and the fuzzers, emscripten, a headless
# browser and Node.js for the web page, and the tools that check the install and the Debian
# package (desktop-file-utils, man-db, dpkg-dev, lintian), and a FAT disk mounted through FUSE for
# the names that differ only in case (dosfstools, fusefat).
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool ffmpeg clang
               libclang-rt-14-dev emscripten chromium desktop-file-utils man-db dpkg-dev lintian
               dosfstools fusefat)

install_missing() {
    local missing=()
    local wanted=("${run_packages[@]}" "$@")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# usage: build_all: the whole tree, tests and benchmarks included. A warning in the program's own
# sources fails it (the tests insist).
build_all() {
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTHREE_WERROR=ON \
        -DTHREE_WITH_TESTS=ON -DTHREE_WITH_BENCHMARKS=ON >/dev/null
    cmake --build "$build" -j"$(nproc)"
}

# usage: build_to_run: the window program and the generated DATA only, in the same folder (a
# later test run builds the rest there). A warning does not fail it: a user's compiler may warn
# where ours does not.
build_to_run() {
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTHREE_WERROR=OFF \
        -DTHREE_WITH_TESTS=OFF -DTHREE_WITH_BENCHMARKS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" --target three datagen_data
}

# Each step of the tests runs with TMPDIR set to a fresh folder of its own (under the caller's
# TMPDIR, else /tmp), which must be empty again when the step is done. usage: in_fresh_tmpdir NAME
# COMMAND...
scratch=""
tmp_before=""
run_err=""
trap 'rm -rf ${scratch:+"$scratch"} ${tmp_before:+"$tmp_before"} ${run_err:+"$run_err"}' EXIT
in_fresh_tmpdir() {
    local name=$1 status=0 left
    shift
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/three-quick-$name.XXXXXX")
    TMPDIR="$scratch" "$@" || status=$?
    left=$(cd "$scratch" && find . -mindepth 1 -maxdepth 2 | sort)
    rm -rf "$scratch"
    scratch=""
    if [ -n "$left" ]; then
        echo "quick.sh: $name left this in its TMPDIR:" >&2
        sed 's/^/    /' <<<"$left" >&2
        return 1
    fi
    return "$status"
}

run_ctest() {
    (cd "$1" && ctest --output-on-failure -j"$(nproc)")
}

# The entries of /tmp and of its X socket folder, one a line, sorted. A fresh machine has no X
# socket folder until the first X server starts.
tmp_entries() {
    (
        cd /tmp && find . -mindepth 1 -maxdepth 1
        if [ -d .X11-unix ]; then find ./.X11-unix -mindepth 1 -maxdepth 1; fi
    ) | sort
}

# Whether a new entry of /tmp is one the tests made: the names of the tests' own folders, the
# files in which gtest captures a test's output (always in /tmp, whatever TMPDIR says; one is
# left when a test never collects what it captured), and the lock file and socket of an X display
# whose server is gone (an Xvfb that could not clean up). The tests point TMPDIR elsewhere, so
# the others can only come from something that ignored it.
made_by_the_tests() {
    case "$1" in
        ./three-*.*-??????|./three-fuzz-*|./three-web-capture-*|./three-web-browser-*|./three-sdl-smoke.*|./three-quick-*|./xvfb-run.*)
            return 0 ;;
        ./gtest_captured_stream.*)
            return 0 ;;
        ./.X*-lock|./.X11-unix/X*)
            local number=${1##*X} pid
            number=${number%-lock}
            pid=$(tr -d ' ' < "/tmp/.X$number-lock" 2>/dev/null || true)
            [ "$(cat "/proc/$pid/comm" 2>/dev/null || true)" != Xvfb ]
            return ;;
    esac
    return 1
}

# Compares /tmp with the listing taken before the tests. Fails on what the tests left there; the
# machine's other processes come and go in /tmp too, and what they made is only listed. An entry
# named like the tests' gets 30 seconds to go away first: it may be a test of another run of this
# suite, still at work.
check_tmp_against() {
    local entry waited=0 ours=() others=()
    # The first X server on a machine makes /tmp/.X11-unix (on a booted system the boot does);
    # one that the tests' virtual displays made goes again once no server has a socket in it.
    if ! grep -qx './.X11-unix' "$1" && [ -d /tmp/.X11-unix ] &&
        [ -z "$(ls -A /tmp/.X11-unix)" ]; then
        rmdir /tmp/.X11-unix 2>/dev/null || true
    fi
    while IFS= read -r entry; do
        if made_by_the_tests "$entry"; then
            while [ -e "/tmp/${entry#./}" ] && [ "$waited" -lt 30 ]; do
                sleep 1
                waited=$((waited + 1))
            done
            [ ! -e "/tmp/${entry#./}" ] || ours+=("$entry")
        else
            others+=("$entry")
        fi
    done < <(comm -13 "$1" <(tmp_entries))
    echo "quick.sh: /tmp held $(wc -l < "$1") entries before the tests and $(tmp_entries | wc -l) after" >&2
    if [ ${#others[@]} -ne 0 ]; then
        echo "quick.sh: new in /tmp, from other processes: ${others[*]}" >&2
    fi
    if [ ${#ours[@]} -ne 0 ]; then
        echo "quick.sh: the tests left this in /tmp: ${ours[*]}" >&2
        return 1
    fi
    echo "quick.sh: the tests left nothing in /tmp" >&2
}

# The steps of an action, by name, in order; run_step NAME COMMAND... runs one of them (with the
# shell's stop-at-the-first-error, as the script has it) and, when it fails, says which step failed
# and which of the later ones did not run, and exits with its status.
steps=()
run_step() {
    local name=$1 status=0 step later=() seen=0
    shift
    set +e
    (
        set -e
        trap 'rm -rf ${scratch:+"$scratch"}' EXIT
        "$@"
    )
    status=$?
    set -e
    [ "$status" -eq 0 ] && return 0
    for step in "${steps[@]}"; do
        [ "$seen" -eq 1 ] && later+=("$step")
        [ "$step" = "$name" ] && seen=1
    done
    echo "quick.sh: the step '$name' failed (exit status $status)" >&2
    if [ ${#later[@]} -ne 0 ]; then
        local IFS=,
        echo "quick.sh: these steps did not run: ${later[*]}" | sed 's/,/, /g' >&2
    fi
    exit "$status"
}

# What the page takes from the npm registry, fetched before anything is built, so that a network
# or certificate problem shows in seconds; web/build.sh and web/test/run.sh then find it there.
fetch_npm_packages() {
    local folder
    for folder in "$root/web" "$root/web/test"; do
        if [ ! -d "$folder/node_modules" ] ||
            [ "$folder/package-lock.json" -nt "$folder/node_modules/.package-lock.json" ]; then
            (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
        fi
    done
}

# usage: build_in FOLDER CMAKE-ARGUMENTS...: configures and builds the tree in FOLDER.
build_in() {
    local folder=$1
    shift
    cmake -S "$root" -B "$folder" "$@" >/dev/null
    cmake --build "$folder" -j"$(nproc)"
}

build_with_clang() {
    CXX=clang++ build_in "$root/build-clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTHREE_WITH_SDL=OFF -DTHREE_WITH_BENCHMARKS=OFF -DTHREE_WERROR=ON
}

# The show runs from a directory holding DATA: the user's own DATA beside the sources when there
# is one, otherwise the generated one in the build tree.
run_dir() {
    if [ -d "$root/DATA" ]; then echo "$root"; else echo "$build"; fi
}

case "$action" in
    run)
        steps=("install packages" "build")
        run_step "install packages" install_missing
        run_step "build" build_to_run
        cd "$(run_dir)"
        if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
            # A display named may still not be there (a closed session, a DISPLAY carried into
            # ssh): the program then says so in its first line, and this says it as below.
            run_err=$(mktemp "${TMPDIR:-/tmp}/three-quick-run.XXXXXX")
            # Its standard error goes on to the terminal as it comes, and into the file.
            if { "$build/three" 2>&1 >&3 3>&- | tee "$run_err" >&2; } 3>&1; then
                status=0
            else
                status=$?
            fi
            if grep -q '^three: no display found' "$run_err"; then
                echo >&2
                echo "quick.sh: no display could be reached (DISPLAY='${DISPLAY:-}'," \
                    "WAYLAND_DISPLAY='${WAYLAND_DISPLAY:-}'), so the show ran without a window;" \
                    "run this in a desktop session to see it" >&2
                exit 1
            fi
            exit "$status"
        fi
        # Without a display the show runs through unseen, as on a PC without a VBE 2.0 card, and
        # ends after its 2-second pause; that is no quick start, so it says so and fails.
        "$build/three" || exit
        # The show's last line on standard error has no line end of its own.
        echo >&2
        echo "quick.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the show ran" \
            "without a window; run this in a desktop session to see it" >&2
        exit 1
        ;;
    test)
        steps=("install packages" "fetch npm packages" "build" "tests" "build with sanitizers"
               "tests with sanitizers" "build with clang" "tests with clang" "install check"
               "fuzzers" "windows" "page tests" "/tmp check")
        if command -v npm >/dev/null 2>&1; then
            run_step "install packages" install_missing "${test_packages[@]}"
        else
            run_step "install packages" install_missing "${test_packages[@]}" nodejs npm
        fi
        run_step "fetch npm packages" fetch_npm_packages
        run_step "build" build_all
        tmp_before=$(mktemp "${TMPDIR:-/tmp}/three-quick-listing.XXXXXX")
        tmp_entries > "$tmp_before"
        run_step "tests" in_fresh_tmpdir ctest-release run_ctest "$build"
        # The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
        run_step "build with sanitizers" build_in "$root/build-asan" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHREE_SANITIZE=ON -DTHREE_WITH_BENCHMARKS=OFF \
            -DTHREE_WERROR=ON
        run_step "tests with sanitizers" in_fresh_tmpdir ctest-asan run_ctest "$root/build-asan"
        # Once more built with clang: no frame and no generated file may depend on the compiler.
        run_step "build with clang" build_with_clang
        run_step "tests with clang" in_fresh_tmpdir ctest-clang run_ctest "$root/build-clang"
        # The install into a scratch prefix and the Debian package (built in build-deb).
        run_step "install check" in_fresh_tmpdir check-install bash "$root/scripts/check-install.sh" "$build"
        run_step "fuzzers" in_fresh_tmpdir fuzz bash "$root/scripts/fuzz.sh" 30
        # The Windows programs, cross-built and checked under Wine against these Linux ones.
        run_step "windows" in_fresh_tmpdir windows bash "$root/scripts/windows.sh" "$build"
        # The same show compiled to WebAssembly, in headless Chromium.
        run_step "page tests" in_fresh_tmpdir web bash "$root/web/test/run.sh"
        run_step "/tmp check" check_tmp_against "$tmp_before"
        ;;
    *)
        echo "usage: $0 run|test" >&2
        exit 2
        ;;
esac
