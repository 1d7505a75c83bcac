#!/bin/sh
# Smoke test of the windowed show: plays it on a virtual X display and checks that it runs through
# at the display's pace and ends well; then once more without any display, where it must report
# the missing display and still end normally; and, where xdotool is installed, once with Escape
# pressed early, where it must end at once.
#
# usage: sdl_smoke.sh DEMO [DATA_DIR]
#   DEMO      the built windowed show
#   DATA_DIR  a DATA directory to run it with (without one the pictures and music are missing,
#             which the show reports and plays on)
# Exit status 0 when all is well, 1 on a fault, 77 when xvfb-run is not installed.
set -u

if [ $# -lt 1 ] || [ ! -x "$1" ]; then
    echo "usage: sdl_smoke.sh DEMO [DATA_DIR]" >&2
    exit 2
fi
if ! command -v xvfb-run > /dev/null 2>&1; then
    echo "sdl_smoke: skipped, xvfb-run is not installed"
    exit 77
fi

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -ge 2 ]; then
    ln -s "$(cd "$2" && pwd)" "$work/DATA"
fi
cd "$work" || exit 1

failures=0
fail() {
    echo "sdl_smoke: FAIL: $*"
    failures=$((failures + 1))
}

# Every line the show writes to standard error is one of its own; SDL and the libraries under it
# must add nothing.
check_stderr_is_the_shows() {
    if grep -vE '^$|^Error [0-9]+ --> |^Errors detected --> ErrorLogFile$|^No Errors  -->  Have a nice day$|^ Message -->  ' "$1" > foreign.txt; then
        fail "$2: foreign text on standard error:"
        sed 's/^/    /' foreign.txt
    fi
}

check_greetings_last() {
    if ! tail -c 40 "$1" | grep -q ' hi to Frandu / Ostervale :)$'; then
        fail "$2: standard output does not end with the greeting block"
    fi
}

# 1. A whole run in a window. 801 loop frames and 400 transition frames are presented at 60 Hz
# (the virtual display has no vertical blank, so the host's timer paces them), then the show
# waits 2 seconds: at least 20 seconds in all.
rm -f Error.log
start=$(date +%s)
timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" "$program" > out.txt 2> err.txt
status=$?
elapsed=$(($(date +%s) - start))
[ "$status" -eq 0 ] || fail "window run: exit status $status"
[ -f Error.log ] || fail "window run: no Error.log"
if grep -qE 'VESA ERROR|MOUSE ERROR' Error.log 2> /dev/null; then
    fail "window run: the window host reported no display or no mouse"
fi
[ "$elapsed" -ge 20 ] || fail "window run: took ${elapsed} s, less than one frame a refresh"
grep -q '( 801 Frames )' err.txt || fail "window run: the frame-rate line does not count 801 frames"
check_stderr_is_the_shows err.txt "window run"
check_greetings_last out.txt "window run"

# 2. No display at all: the show reports it, runs through without presenting and ends normally.
rm -f Error.log
timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY "$program" > out.txt 2> err.txt
status=$?
[ "$status" -eq 0 ] || fail "no display: exit status $status"
if ! grep -qF 'VESA ERROR : VBE-Version 2.0+ not detected     !' Error.log 2> /dev/null; then
    fail "no display: Error.log does not report the missing display"
fi
grep -q '^Errors detected --> ErrorLogFile$' err.txt || fail "no display: verdict missing"
check_stderr_is_the_shows err.txt "no display"
check_greetings_last out.txt "no display"

# 3. Escape pressed two seconds in: the show ends at once, long before its 20 seconds. The key is
# held for a few frames, as a finger would: the show looks at it once a frame.
if command -v xdotool > /dev/null 2>&1; then
    cat > escape.sh << EOF
#!/bin/sh
"$program" > out.txt 2> err.txt &
pid=\$!
sleep 2
window=\$(xdotool search --sync --name '^three\$' | head -n 1)
xdotool windowfocus --sync "\$window" keydown Escape sleep 0.2 keyup Escape
wait \$pid
EOF
    chmod +x escape.sh
    rm -f Error.log
    start=$(date +%s)
    timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" ./escape.sh
    status=$?
    elapsed=$(($(date +%s) - start))
    [ "$status" -eq 0 ] || fail "escape: exit status $status"
    [ "$elapsed" -lt 10 ] || fail "escape: took ${elapsed} s to end"
    grep -q 'Have a nice day\|Errors detected' err.txt || fail "escape: verdict missing"
    check_greetings_last out.txt "escape"
else
    echo "sdl_smoke: Escape run skipped, xdotool is not installed"
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "sdl_smoke: all runs ended well"
exit 0
