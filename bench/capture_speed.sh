#!/usr/bin/env bash
# The speed of three-capture, as the README's Performance section reports it:
#   - the whole no-key show without outputs: CPU time of the process (perf stat -r RUNS, pinned to
#     one core), start-up included;
#   - the whole show captured as .mkv (at --scale 1 and 3) and as .mp4: wall time, and how many
#     times faster than the show plays (1201 frames at 60 a second and the 2-second pause: 22.0 s).
# usage: bench/capture_speed.sh [THREE_CAPTURE] [BASELINE_THREE_CAPTURE]
#   THREE_CAPTURE defaults to build/three-capture, run in a folder holding the DATA beside it. A
#   baseline program is measured the same way right after it (on a busy machine, compare the two
#   rather than the figures alone). RUNS (default 10) sets the repetitions, CPU (default 2) the
#   core the no-output runs are pinned to.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$(realpath "${1:-$root/build/three-capture}")
baseline=${2:+$(realpath "$2")}
runs=${RUNS:-10}
cpu=${CPU:-2}
data="$(dirname "$program")/DATA"
[ -x "$program" ] || { echo "capture_speed.sh: no program $program (build first)" >&2; exit 1; }
[ -d "$data" ] || { echo "capture_speed.sh: no DATA beside $program" >&2; exit 1; }
show_seconds=22.0167

scratch=$(mktemp -d "${TMPDIR:-/tmp}/three-capture-speed.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
ln -s "$data" "$scratch/DATA"
cd "$scratch"

# CPU milliseconds of one program's no-output show, over `runs` runs on one core.
cpu_ms() {
    if command -v perf >/dev/null; then
        taskset -c "$cpu" perf stat -x, -e task-clock -r "$runs" -o perf.txt "$1" \
            >/dev/null 2>&1
        awk -F, '/task-clock/ { printf "%.1f", $1 }' perf.txt
    else
        # Without perf: the children's user and system time as the shell counts it.
        local start end
        start=$(awk '{ print $14 + $15 + $16 + $17 }' /proc/$$/stat)
        for _ in $(seq "$runs"); do taskset -c "$cpu" "$1" >/dev/null 2>&1; done
        end=$(awk '{ print $14 + $15 + $16 + $17 }' /proc/$$/stat)
        awk -v t=$((end - start)) -v hz="$(getconf CLK_TCK)" -v n="$runs" \
            'BEGIN { printf "%.1f", t * 1000 / hz / n }'
    fi
}

# The median wall time in seconds of `runs` runs of a command.
wall_s() {
    local times=() start end
    for _ in $(seq "$runs"); do
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
        rm -f out.mkv out.mp4
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

row() {  # label, seconds
    awk -v l="$1" -v s="$2" -v show="$show_seconds" \
        'BEGIN { printf "  %-34s %7.2f s   %5.1fx real time\n", l, s, show / s }'
}

echo "three-capture: $program"
[ -n "$baseline" ] && echo "baseline:      $baseline"
echo "no outputs, whole show, CPU time on core $cpu (perf stat -r $runs):"
printf '  %-34s %7s ms\n' "three-capture" "$(cpu_ms "$program")"
[ -n "$baseline" ] && printf '  %-34s %7s ms\n' "baseline" "$(cpu_ms "$baseline")"
if command -v ffmpeg >/dev/null; then
    echo "whole show captured, median wall time of $runs:"
    for what in "mkv:1" "mkv:3" "mp4:1"; do
        container=${what%:*}
        scale=${what#*:}
        row "--video out.$container --scale $scale" \
            "$(wall_s "$program" --video "out.$container" --scale "$scale")"
        if [ -n "$baseline" ]; then
            row "  baseline" "$(wall_s "$baseline" --video "out.$container" --scale "$scale")"
        fi
    done
fi
