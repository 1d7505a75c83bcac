#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a while (default 30 seconds) on a
# scratch copy of its seed corpus. Exits non-zero when any target finds a fault.
set -euo pipefail

seconds=${1:-30}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-fuzz"

CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHREE_FUZZ=ON \
    -DTHREE_WITH_SDL=OFF -DTHREE_WITH_TESTS=OFF -DTHREE_WITH_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
pids=()
names=()
for target in "$build"/fuzz/*_fuzz; do
    name=$(basename "$target" _fuzz)
    mkdir -p "$scratch/$name"
    cp -r "$root/fuzz/corpus/$name/." "$scratch/$name/" 2>/dev/null || true
    # Each target runs in its own directory, and makes its files there: the show writes
    # Error.log where it runs.
    mkdir -p "$scratch/run-$name"
    (cd "$scratch/run-$name" && TMPDIR="$scratch/run-$name" "$target" -max_total_time="$seconds" -rss_limit_mb=4096 \
        -timeout=20 -artifact_prefix="$scratch/run-$name/" "$scratch/$name" \
        >"$scratch/$name.log" 2>&1) &
    pids+=($!)
    names+=("$name")
done
for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'Done [0-9]* runs' "$scratch/${names[$i]}.log" | tail -1)
        echo "fuzz ${names[$i]}: ok (${runs:-no count})"
    else
        echo "fuzz ${names[$i]}: FAILED" >&2
        tail -n 40 "$scratch/${names[$i]}.log" >&2
        status=1
    fi
done
exit $status
