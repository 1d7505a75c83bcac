#!/usr/bin/env bash
# The Windows programs: cross-built on Debian with mingw-w64 (their libraries from Debian's source
# packages, scripts/windows-deps.sh) into build-windows/, packed into the zip, and checked under
# Wine against the Linux programs of LINUX_BUILD (default build/, which must hold three-null,
# three-capture and DATA): the same hash lines, the same raw frames, WAV and PNG files, the
# Windows names rules, a stop event, the capture's child protocol, the window program and its
# sound. Wine's prefix is made fresh in a temporary folder and removed afterwards.
# usage: windows.sh [LINUX_BUILD]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
linux=$(cd "${1:-$root/build}" && pwd)
win="$root/build-windows"
deps="$root/build-windows-deps"
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 cmake make
          pkg-config dpkg-dev xvfb xauth python3 unzip)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "windows.sh: installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >&2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/three-windows.XXXXXX")
# One Wine server for the whole run, started below and persistent until the end.
source "$root/scripts/wine-env.sh"
wine_env "$work"
trap wine_env_end EXIT

failures=0
fail() {
    echo "windows.sh: FAIL: $*" >&2
    failures=$((failures + 1))
}
step() {
    echo "windows.sh: $* ($SECONDS s)" >&2
}

step "libraries"
bash "$root/scripts/windows-deps.sh" "$deps" "$jobs"

step "programs and zip"
wineserver -p
wineboot -i >/dev/null 2>&1 || true
cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DTHREE_WINDOWS_PREFIX="$deps" -DCMAKE_BUILD_TYPE=Release -DTHREE_WERROR=ON \
    -DTHREE_WITH_TESTS=OFF -DTHREE_WITH_BENCHMARKS=OFF -DTHREE_WINDOWS_TESTS=ON >/dev/null
cmake --build "$win" -j"$jobs" >/dev/null
cmake --build "$win" --target windows_zip >/dev/null
zip=$(ls "$win"/three-*-windows-x64.zip)

# The zip unpacked where nothing else is; the programs run from another folder.
mkdir -p "$work/unzipped" "$work/run"
unzip -q "$zip" -d "$work/unzipped"
app=$(ls -d "$work"/unzipped/three-*-windows-x64)
keys="$root/tests/windows/keys"
cd "$work/run"
cp "$keys"/*.txt .

step "three-null.exe --keys: Linux's hash lines"
for script in *.txt; do
    (cd "$app" && wine ./three-null.exe --keys "../../run/$script" > "$work/run/$script.win" 2>/dev/null) ||
        fail "three-null.exe --keys $script: exit status $?"
    (cd "$linux" && ./three-null --keys "$work/run/$script" > "$work/run/$script.linux" 2>/dev/null)
    cmp -s "$script.win" "$script.linux" || fail "three-null.exe --keys $script: other hash lines"
    [ -s "$script.linux" ] || fail "three-null --keys $script: no lines"
done

step "three-capture.exe: Linux's raw frames, WAV and PNG files"
wine "$app/three-capture.exe" --keys toggles.txt --raw win.raw --audio win.wav --png win-png \
    > win.out 2> win.err || fail "three-capture.exe: exit status $?"
"$linux/three-capture" --data "$linux" --keys toggles.txt --raw linux.raw --audio linux.wav \
    --png linux-png > linux.out 2> linux.err
cmp -s win.raw linux.raw || fail "three-capture.exe --raw: other frames"
cmp -s win.wav linux.wav || fail "three-capture.exe --audio: another WAV file"
diff -rq win-png linux-png >/dev/null || fail "three-capture.exe --png: other PNG files"
cmp -s win.out linux.out || fail "three-capture.exe: other standard output"
wine "$app/three-capture.exe" --keys toggles.txt --raw - 2>/dev/null | cmp -s - linux.raw ||
    fail "three-capture.exe --raw -: other bytes (line ends translated?)"

step "names: one file in two cases, replacing, letters outside ASCII"
status=0
wine "$app/three-capture.exe" --keys none.txt --raw same.raw --audio SAME.RAW 2> case.err || status=$?
[ "$status" -eq 2 ] && grep -q "are one file" case.err ||
    fail "--raw same.raw --audio SAME.RAW: not refused as one file (status $status)"
status=0
wine "$app/three-capture.exe" --keys none.txt --raw win.raw --audio WIN.RAW 2> case.err || status=$?
[ "$status" -eq 2 ] && grep -q "are one file" case.err ||
    fail "an existing file named in two cases: not refused as one file (status $status)"
status=0
wine "$app/three-capture.exe" --keys none.txt --data '' --raw empty.raw 2> case.err || status=$?
[ "$status" -eq 2 ] && grep -q "^three-capture: --data '': no such folder" case.err ||
    fail "--data '': not refused as no folder (status $status)"
wine "$app/three-capture.exe" --keys toggles.txt --raw win.raw > /dev/null 2>&1 ||
    fail "a capture over an existing output: exit status $?"
cmp -s win.raw linux.raw || fail "a capture over an existing output: other frames"
cp toggles.txt "tasten-ü.txt"
wine "$app/three-capture.exe" --keys "tasten-ü.txt" --raw "bilder-ø€.raw" > /dev/null 2>&1 ||
    fail "names outside ASCII: exit status $?"
cmp -s "bilder-ø€.raw" linux.raw || fail "names outside ASCII: no such file, or other frames"
ls -A | grep -q '^bilder-ø€\.raw\.' && fail "names outside ASCII: a temporary was left"

step "a stop event (Ctrl+C) during a capture"
mkdir stop && cd stop
wine "$app/three-capture.exe" --keys ../held.txt --raw s.raw --audio s.wav --png s-png \
    > /dev/null 2> stop.err &
pid=$!
for _ in $(seq 100); do
    [ -n "$(ls -A s-png 2>/dev/null)" ] && break
    sleep 0.1
done
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 130 ] || fail "Ctrl+C: exit status $status, not 130"
left=$(ls -A | grep -v '^stop.err$' | grep -v '^Error.log$' || true)
[ -z "$left" ] || fail "Ctrl+C left: $left"
cd ..

step "video: the child protocol with a stand-in encoder"
status=0
WINEPATH="" wine "$app/three-capture.exe" --keys none.txt --video v.mkv 2> noffmpeg.err \
    > /dev/null || status=$?
[ "$status" -eq 1 ] || fail "without ffmpeg.exe: exit status $status, not 1"
grep -q "ffmpeg.exe not found on PATH" noffmpeg.err || fail "without ffmpeg.exe: no clear message"
[ ! -e v.mkv ] || fail "without ffmpeg.exe: a video was left"
WINEPATH="$(winepath -w "$win/stand-in")" wine "$app/three-capture.exe" --keys early_escape.txt \
    --video v.mkv --audio v.wav --raw v.raw > /dev/null 2> video.err ||
    fail "--video with the stand-in encoder: exit status $? ($(tail -c 200 video.err))"
python3 - v.mkv v.raw v.wav <<'EOF' || fail "--video: the encoder received other frames or sound"
import sys
def fnv(b):
    h = 14695981039346656037
    for x in b:
        h = ((h ^ x) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h
lines = open(sys.argv[1]).read().split("\n")
frames = [l.split()[1] for l in lines if l.startswith("frame ")]
sound = [l.split() for l in lines if l.startswith("sound ")][0]
raw = open(sys.argv[2], "rb").read()
size = 320 * 240 * 3
import hashlib
def runs(seq):
    return [x for i, x in enumerate(seq) if i == 0 or seq[i - 1] != x]
# Hashing every raw frame in Python is slow: equal frames are found by a fast digest first.
digests, names = [], {}
for i in range(0, len(raw), size):
    d = hashlib.sha1(raw[i:i + size]).digest()
    if d not in names:
        names[d] = "%016x" % fnv(raw[i:i + size])
    digests.append(names[d])
wav = open(sys.argv[3], "rb").read()[44:]
ok = runs(frames) == runs(digests) and int(sound[1]) == len(wav) and sound[2] == "%016x" % fnv(wav)
sys.exit(0 if ok else 1)
EOF

step "the player's whole-show tests"
# In Wine's own TMPDIR (a client with another would start a server of its own there): what the
# tests make there must be gone afterwards.
before=$(ls -A "$TMPDIR")
wine "$win/player_tests.exe" > player.out 2>&1 ||
    fail "player_tests.exe: exit status $? ($(grep -m3 -E 'FAILED|Failure' player.out | tr '\n' ' '))"
grep -q '^\[  PASSED  \]' player.out || fail "player_tests.exe: not every test passed"
[ "$(ls -A "$TMPDIR")" = "$before" ] || fail "player_tests.exe left: $(ls -A "$TMPDIR")"

step "the window program under Xvfb, its sound through SDL's disk driver"
# Wine's desktop process, started by the programs above without a display, would stay and
# give the window none: the prefix's server ends first, and starts again on the virtual display.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p
status=0
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw timeout 300 \
    xvfb-run -a -s "-screen 0 1024x768x24" wine "$app/three.exe" > window.out 2> window.err ||
    status=$?
[ "$status" -eq 0 ] || fail "three.exe under Xvfb: exit status $status"
grep -q '( 801 Frames )' window.err || fail "three.exe: the frame-rate line does not count 801 frames"
tail -c 40 window.out | grep -q ' hi to Frandu / Ostervale :)$' ||
    fail "three.exe: the greeting is not the last of its standard output"
"$linux/three-capture" --data "$linux" --audio whole.wav > /dev/null 2>&1
python3 - sound.raw whole.wav <<'EOF' || fail "three.exe: its sound is not the show's music"
import array, math, sys
played = array.array("h", open(sys.argv[1], "rb").read())
wav = array.array("h", open(sys.argv[2], "rb").read()[44:])
def rms(a):
    return math.sqrt(sum(x * x for x in a[::7]) / max(1, len(a[::7])))
# The window plays in real time: a little sound more or less at either end, the same level.
length = len(played) / len(wav)
level = rms(played) / max(1.0, rms(wav))
print("windows.sh: the window's sound: %.3f of the capture's length, %.3f of its level" %
      (length, level), file=sys.stderr)
sys.exit(0 if 0.9 <= length <= 1.15 and 0.85 <= level <= 1.15 else 1)
EOF

x86_64-w64-mingw32-objdump -h "$app/three.exe" | grep -q '\.rsrc' ||
    fail "three.exe: no resources (its icon and version)"

step "sizes"
for f in "$app"/*.exe "$zip"; do
    echo "windows.sh: $(basename "$f"): $(stat -c %s "$f") bytes" >&2
done

if [ "$failures" -ne 0 ]; then
    echo "windows.sh: $failures check(s) failed" >&2
    exit 1
fi
step "all checks passed"
