#!/usr/bin/env bash
# The no-key show's speed under Wine against Linux, side by side in one run: three-null.exe (of
# build-windows/) and three-null (of LINUX_BUILD, default build/), RUNS times each, alternating.
# Two figures each: the show's own frames a second over its loop (its frame-rate line, from a
# clock of hundredths, so the loop times are summed over the runs before dividing), and whole
# runs a second including the program's start (Wine's start is most of a run's time).
# usage: bench/windows_speed.sh [RUNS] [LINUX_BUILD]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-30}
linux=$(cd "${2:-$root/build}" && pwd)
win="$root/build-windows"
work=$(mktemp -d "${TMPDIR:-/tmp}/three-windows-speed.XXXXXX")
source "$root/scripts/wine-env.sh"
wine_env "$work"
trap wine_env_end EXIT
wineserver -p
wineboot -i >/dev/null 2>&1 || true
# One run: prints the loop's seconds (frames / rate) and the whole run's seconds.
one() {
    local start end rate
    start=$(date +%s.%N)
    rate=$("$@" 2>&1 >/dev/null | grep -o '[0-9.]* Frames pro second ( [0-9]* Frames )' |
        awk '{ print $6 / $1 }')
    end=$(date +%s.%N)
    echo "$rate $(echo "$end - $start" | bc)"
}
: > "$work/win.txt"
: > "$work/linux.txt"
for _ in $(seq "$runs"); do
    (cd "$win" && one wine ./three-null.exe) >> "$work/win.txt"
    (cd "$linux" && one ./three-null) >> "$work/linux.txt"
done
summary() {
    awk -v name="$1" '{ loop += $1; whole += $2; n++ }
        END { printf "%-22s %8.0f loop frames/s %8.2f runs/s (%d runs)\n", name, 801 * n / loop,
              n / whole, n }' "$2"
}
summary "three-null.exe (Wine)" "$work/win.txt"
summary "three-null (Linux)" "$work/linux.txt"
paste "$work/win.txt" "$work/linux.txt" | awk '{ w += $1; l += $3 }
    END { printf "Wine / Linux, loop frames a second: %.0f%%\n", 100 * l / w }'
