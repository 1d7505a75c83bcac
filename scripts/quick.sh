#!/usr/bin/env bash
# One-step set-up for a fresh Debian 12 machine: installs what is missing, builds, and then
# either runs the show ("run") or the whole test suite ("test").
set -euo pipefail

action=${1:-run}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"

packages=(cmake make g++ pkg-config libsdl2-dev libopenmpt-dev libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth xdotool ffmpeg clang libclang-rt-14-dev)
# The tests also build and check the web page: emscripten, a headless browser and Node.js.
test_packages=(emscripten chromium)

install_missing() {
    local missing=()
    local wanted=("${packages[@]}" "$@")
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

build_all() {
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j"$(nproc)"
}

# The show runs from a directory holding DATA: the user's own DATA beside the sources when there
# is one, otherwise the generated one in the build tree.
run_dir() {
    if [ -d "$root/DATA" ]; then echo "$root"; else echo "$build"; fi
}

case "$action" in
    run)
        install_missing
        build_all
        cd "$(run_dir)"
        exec "$build/three"
        ;;
    test)
        if command -v npm >/dev/null 2>&1; then
            install_missing "${test_packages[@]}"
        else
            install_missing "${test_packages[@]}" nodejs npm
        fi
        build_all
        (cd "$build" && ctest --output-on-failure -j"$(nproc)")
        # The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
        cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHREE_SANITIZE=ON \
            -DTHREE_WITH_BENCHMARKS=OFF >/dev/null
        cmake --build "$root/build-asan" -j"$(nproc)"
        (cd "$root/build-asan" && ctest --output-on-failure -j"$(nproc)")
        # Once more built with clang: no frame and no generated file may depend on the compiler.
        CXX=clang++ cmake -S "$root" -B "$root/build-clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTHREE_WITH_SDL=OFF -DTHREE_WITH_BENCHMARKS=OFF >/dev/null
        cmake --build "$root/build-clang" -j"$(nproc)"
        (cd "$root/build-clang" && ctest --output-on-failure -j"$(nproc)")
        bash "$root/scripts/fuzz.sh" 30
        # The same show compiled to WebAssembly, in headless Chromium.
        bash "$root/web/test/run.sh"
        ;;
    *)
        echo "usage: $0 run|test" >&2
        exit 2
        ;;
esac
