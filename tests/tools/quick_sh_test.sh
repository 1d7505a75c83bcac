#!/usr/bin/env bash
# scripts/quick.sh over stand-ins for the package tools, npm, cmake and the program, in a copy of
# its folder: a failing step is named with the steps that did not run, the npm packages are
# fetched before anything is built, and `run` with a display named that cannot be reached says so
# and fails, as without one. usage: quick_sh_test.sh PATH-OF-QUICK.SH
set -euo pipefail

quick=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/three-quick-sh-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

root="$work/root"
mkdir -p "$root/scripts" "$root/web/test" "$root/build" "$work/bin"
cp "$quick" "$root/scripts/quick.sh"
touch "$root/web/package-lock.json" "$root/web/test/package-lock.json"
log="$work/log"
# Every package is there; apt-get must not be needed.
printf '#!/bin/sh\nprintf "install ok installed"\n' > "$work/bin/dpkg-query"
printf '#!/bin/sh\necho "apt-get $*" >> "%s"\nexit 1\n' "$log" > "$work/bin/apt-get"
# npm and cmake note their calls; FAIL_NPM and FAIL_BUILD make them fail.
printf '#!/bin/sh\necho "npm $* in $PWD" >> "%s"\n[ -z "${FAIL_NPM:-}" ]\n' "$log" > "$work/bin/npm"
printf '#!/bin/sh\necho "cmake $*" >> "%s"\ncase "$*" in --build*) [ -z "${FAIL_BUILD:-}" ] ;; esac\n' \
    "$log" > "$work/bin/cmake"
chmod +x "$work/bin/"*

# usage: quick ENVIRONMENT... -- ARGUMENTS: runs the copy; its status in $status, its standard
# error in $err.
quick() {
    local environment=()
    while [ "$1" != -- ]; do
        environment+=("$1")
        shift
    done
    shift
    : > "$log"
    status=0
    env PATH="$work/bin:$PATH" "${environment[@]}" bash "$root/scripts/quick.sh" "$@" \
        > "$work/out" 2> "$work/err" < /dev/null || status=$?
    err=$(cat "$work/err")
}

# The program, as it starts where its display cannot be reached, and where it can.
printf '#!/bin/sh\necho "three: no display found (x11 not available)" >&2\necho " Message" >&2\n' \
    > "$root/build/three"
chmod +x "$root/build/three"
quick DISPLAY=:99 -- run
[ "$status" -eq 1 ] || fail "run, display not reached: status $status, not 1"
grep -q "^quick.sh: no display could be reached (DISPLAY=':99'" <<<"$err" ||
    fail "run, display not reached: no word of it: $err"
printf '#!/bin/sh\necho " Message" >&2\n' > "$root/build/three"
quick DISPLAY=:99 -- run
[ "$status" -eq 0 ] || fail "run with a display: status $status, not 0"
! grep -q "^quick.sh:" <<<"$err" || fail "run with a display: $err"

# npm fails: nothing is built, and every later step is named.
quick FAIL_NPM=1 -- test
[ "$status" -ne 0 ] || fail "test, npm failing: status 0"
grep -qx "quick.sh: the step 'fetch npm packages' failed (exit status 1)" <<<"$err" ||
    fail "test, npm failing: the step is not named: $err"
grep -q "^quick.sh: these steps did not run: build, tests, build with sanitizers," <<<"$err" ||
    fail "test, npm failing: the later steps are not named: $err"
! grep -q "^cmake" "$log" || fail "test, npm failing: something was built"
grep -q "^apt-get" "$log" && fail "test: apt-get was run"

# The build fails: the packages were fetched first; the later steps are named.
quick FAIL_BUILD=1 -- test
[ "$status" -ne 0 ] || fail "test, build failing: status 0"
grep -qx "quick.sh: the step 'build' failed (exit status 1)" <<<"$err" ||
    fail "test, build failing: the step is not named: $err"
grep -q "^quick.sh: these steps did not run: tests, build with sanitizers, " <<<"$err" ||
    fail "test, build failing: the later steps are not named: $err"
first_npm=$(grep -n "^npm ci" "$log" | head -1 | cut -d: -f1)
first_cmake=$(grep -n "^cmake" "$log" | head -1 | cut -d: -f1)
[ -n "$first_npm" ] && [ -n "$first_cmake" ] && [ "$first_npm" -lt "$first_cmake" ] ||
    fail "test: the npm packages were not fetched before the build: $(cat "$log")"
[ "$(grep -c "^npm ci" "$log")" -eq 2 ] || fail "test: not both npm folders fetched"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "quick.sh: every check passed"
