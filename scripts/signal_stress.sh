#!/usr/bin/env bash
# Stop signals at random moments over every kind of output, and what they leave: each trial runs
# one program in a fresh folder beside an earlier file under the name it is to write, sends it
# SIGINT, SIGTERM or SIGHUP after a random delay (from its start to past its usual end), and
# checks that it exited with 128 + the signal, that nothing but Error.log was added, and that the
# earlier file is as it was (for three --record: as it was, or a whole record).
# usage: scripts/signal_stress.sh [SIGNALS] [BUILD]
#   SIGNALS (default 1000) counts the signals that reached a running program (a trial whose
#   program had ended first is run again); BUILD (default build) holds three-capture, three and
#   DATA. JOBS (default 6) trials run at once; KINDS (say "png record") takes some outputs only.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
wanted=${1:-1000}
build=$(realpath "${2:-$root/build}")
jobs=${JOBS:-6}
capture="$build/three-capture"
window="$build/three"
[ -x "$capture" ] || { echo "signal_stress.sh: no $capture (build first)" >&2; exit 1; }
[ -d "$build/DATA" ] || { echo "signal_stress.sh: no DATA in $build" >&2; exit 1; }
kinds=(raw png audio)
command -v ffmpeg > /dev/null && kinds+=(mkv mp4)
[ -x "$window" ] && kinds+=(record)
[ -z "${KINDS:-}" ] || read -r -a kinds <<< "$KINDS"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/three-signal-stress.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
results="$scratch/results"
: > "$results"

# Every name below the folder with its kind and, for files, a checksum.
listing() {
    (cd "$1" && find . -mindepth 1 -printf '%P %y\n' | sort)
}

# One trial: kind, its number.
trial() {
    local kind=$1 n=$2
    local dir="$scratch/t$n"
    mkdir "$dir"
    ln -s "$build/DATA" "$dir/DATA"
    # A show cut short by Escape at a random frame, or a whole one.
    local esc=$((RANDOM % 1300))
    [ "$esc" -lt 1200 ] && echo "$esc press esc" > "$dir/keys.txt" || : > "$dir/keys.txt"
    # The latest moment a signal comes, in ms: about as long as the longest run of the kind.
    local args name latest
    case $kind in
        raw) name=frames.rgb args=(--raw frames.rgb) latest=300 ;;
        png) name=png/frame_00000.png args=(--png png) latest=2000
             mkdir "$dir/png"
             echo "$((RANDOM % 400)) press esc" > "$dir/keys.txt" ;;
        audio) name=music.wav args=(--audio music.wav) latest=250 ;;
        mkv) name=show.mkv args=(--video show.mkv) latest=2000 ;;
        mp4) name=show.mp4 args=(--video show.mp4) latest=2500 ;;
        record) name=rec.txt args=(--record rec.txt) latest=2500 ;;
    esac
    echo earlier > "$dir/$name"
    local before
    before=$(listing "$dir")
    local signals=(INT TERM HUP)
    local signal=${signals[$((RANDOM % 3))]}
    local number
    number=$(kill -l "$signal")
    # From the start to the latest moment, evenly: every moment of a run is met.
    local ms=$(((RANDOM * 32768 + RANDOM) % latest))
    local delay
    delay=$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))
    (
        cd "$dir"
        if [ "$kind" = record ]; then
            exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$window" --keys keys.txt \
                "${args[@]}" > out.txt 2> err.txt < /dev/null
        else
            exec "$capture" --data . --keys keys.txt "${args[@]}" > out.txt 2> err.txt < /dev/null
        fi
    ) &
    local pid=$!
    sleep "$delay"
    kill -s "$signal" "$pid" 2> /dev/null || true
    local status=0
    wait "$pid" || status=$?
    if [ "$status" -eq 0 ]; then
        # It had ended first: the signal reached nothing.
        echo "$kind $signal $delay ended $status" >> "$results"
        rm -rf "$dir"
        return
    fi
    local problem=""
    [ "$status" -eq $((128 + number)) ] || problem="exit status $status;"
    local after
    after=$(listing "$dir" | grep -v -x -e 'Error.log f' -e 'out.txt f' -e 'err.txt f' || true)
    before=$(echo "$before" | grep -v -x -e 'out.txt f' -e 'err.txt f' || true)
    [ "$after" = "$before" ] || problem="left: $(diff <(echo "$before") <(echo "$after") | grep '^>' | tr '\n' ' ')"
    local text
    text=$(cat "$dir/$name" 2> /dev/null || echo missing)
    if [ "$text" != earlier ]; then
        if [ "$kind" != record ] || [ "${text#\# three }" = "$text" ]; then
            problem="$problem changed: $name"
        fi
    fi
    if [ -n "$problem" ]; then
        echo "$kind $signal $delay FAIL $problem" >> "$results"
        cp -r "$dir" "$scratch/failed-$n" 2> /dev/null || true
    else
        echo "$kind $signal $delay ok" >> "$results"
    fi
    rm -rf "$dir"
}

n=0
signalled() { grep -c -v ' ended ' "$results" || true; }
while [ "$(signalled)" -lt "$wanted" ]; do
    for kind in "${kinds[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
        n=$((n + 1))
        trial "$kind" "$n" &
    done
done
wait

echo "signals that reached a running program, by output (ok / left something or changed a file):"
for kind in "${kinds[@]}"; do
    ok=$(grep -c "^$kind .* ok$" "$results" || true)
    bad=$(grep -c "^$kind .* FAIL" "$results" || true)
    ended=$(grep -c "^$kind .* ended " "$results" || true)
    printf '  %-7s %5d ok %4d failed   (%d more ended before their signal)\n' "$kind" "$ok" "$bad" "$ended"
done
total_bad=$(grep -c ' FAIL' "$results" || true)
echo "in all: $(signalled) signals, $total_bad failed"
grep ' FAIL' "$results" | head -20 || true
[ "$total_bad" -eq 0 ]
