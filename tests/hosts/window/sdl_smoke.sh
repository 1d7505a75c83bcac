#!/bin/sh
# Smoke test of the windowed show: plays it on a virtual X display and checks that it runs through
# at the display's pace and ends well; then once more without any display, where it must report
# the missing display and still end normally; and, where xdotool is installed, once with Escape
# held from the moment its window appears, where it must end at once.
#
# usage: sdl_smoke.sh DEMO [DATA_DIR]
#   DEMO      the built windowed show
#   DATA_DIR  a DATA directory to run it with (without one the pictures and music are missing,
#             which the show reports and plays on)
# Exit status 0 when all is well, 1 on a fault, 77 when xvfb-run is not installed.
#
# Every run has a deadline inside xvfb-run, so that xvfb-run always gets to stop its Xvfb and
# remove its files; each run then checks that its Xvfb is gone. Everything else is made in one
# folder under $TMPDIR (or /tmp), removed at the end whatever happens.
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
work=$(mktemp -d "${TMPDIR:-/tmp}/three-sdl-smoke.XXXXXX") || exit 1
trap 'cd / && rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
if [ $# -ge 2 ]; then
    ln -s "$(cd "$2" && pwd)" "$work/DATA"
fi
cd "$work" || exit 1
# xvfb-run makes its own folder for the display's key; it goes in ours, and so does every cache
# the libraries under SDL might keep.
export TMPDIR="$work" HOME="$work" XDG_CACHE_HOME="$work/.cache" XDG_CONFIG_HOME="$work/.config"
export MESA_SHADER_CACHE_DISABLE=true

failures=0
fail() {
    echo "sdl_smoke: FAIL: $*"
    failures=$((failures + 1))
}

# Waits up to `2` seconds for command `1` to succeed, trying ten times a second.
wait_until() {
    tries=$(($2 * 10))
    while ! eval "$1"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
    return 0
}

# Runs a command on a fresh virtual display. The command first notes the display's number and
# its server's process id (from the server's lock file) in display.txt.
on_display() {
    rm -f display.txt
    xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
        n=${DISPLAY#:}
        echo "$n $(tr -d " " < "/tmp/.X$n-lock")" > display.txt
        exec "$@"' on_display "$@"
}

# After on_display: xvfb-run tells its Xvfb to stop but does not wait for it. The server must be
# gone within a few seconds, with its lock file and socket; one still there is ended and its
# files removed (it is ours: its process id came from its own lock file during the run).
check_display_gone() {
    if [ ! -s display.txt ]; then
        fail "$1: the command never ran on the virtual display"
        return
    fi
    read -r number pid < display.txt
    is_xvfb="[ \"\$(cat /proc/$pid/comm 2> /dev/null)\" = Xvfb ]"
    if wait_until "! $is_xvfb" 10; then
        wait_until "[ ! -e /tmp/.X$number-lock ]" 5 || fail "$1: Xvfb left /tmp/.X$number-lock"
    else
        fail "$1: Xvfb (process $pid) was still running after its command had ended"
        kill -9 "$pid" 2> /dev/null
        wait_until "! $is_xvfb" 5
        rm -f "/tmp/.X$number-lock" "/tmp/.X11-unix/X$number"
    fi
    for left in "$work"/xvfb-run.*; do
        [ ! -e "$left" ] || fail "$1: xvfb-run left $left"
    done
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
on_display timeout 300 "$program" > out.txt 2> err.txt
status=$?
elapsed=$(($(date +%s) - start))
check_display_gone "window run"
[ "$status" -eq 0 ] || fail "window run: exit status $status"
[ -f Error.log ] || fail "window run: no Error.log"
if grep -qE 'VESA ERROR|MOUSE ERROR' Error.log 2> /dev/null; then
    fail "window run: the window host reported no display or no mouse"
fi
[ "$elapsed" -ge 20 ] || fail "window run: took ${elapsed} s, less than one frame a refresh"
grep -q '( 801 Frames )' err.txt || fail "window run: the frame-rate line does not count 801 frames"
check_stderr_is_the_shows err.txt "window run"
check_greetings_last out.txt "window run"

# 2. No display at all: one line of the program's own first, with SDL's reason; then the show
# reports it, runs through without presenting and ends normally.
rm -f Error.log
timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY "$program" > out.txt 2> err.txt
status=$?
[ "$status" -eq 0 ] || fail "no display: exit status $status"
if ! grep -qF 'VESA ERROR : VBE-Version 2.0+ not detected     !' Error.log 2> /dev/null; then
    fail "no display: Error.log does not report the missing display"
fi
head -n 1 err.txt | grep -qE '^three: no display found \(.+\)$' ||
    fail "no display: the first line is not the program's own: $(head -n 1 err.txt)"
tail -n +2 err.txt > show-err.txt
grep -q '^Errors detected --> ErrorLogFile$' show-err.txt || fail "no display: verdict missing"
check_stderr_is_the_shows show-err.txt "no display"
check_greetings_last out.txt "no display"

# 3. Escape pressed as soon as the window is there, and held until the show has ended, as a
# finger would: the show looks at it once a frame and must end after that frame, long before its
# course is run (its frame-rate line counts fewer than the 801 loop frames of a whole show). Every
# wait is for an event (the window shown, the focus taken, the program ended), so that a busy
# machine only makes it slower.
if command -v xdotool > /dev/null 2>&1; then
    cat > escape.sh << EOF
#!/bin/sh
"$program" > out.txt 2> err.txt &
pid=\$!
window=\$(timeout 60 xdotool search --sync --onlyvisible --name '^three\$' | head -n 1)
if [ -z "\$window" ]; then
    echo "no window within 60 s" > escape-failed.txt
    kill \$pid
else
    # A window just mapped may not take the focus yet (X's BadMatch): try again for a while.
    tries=100
    until xdotool windowfocus --sync "\$window" 2> /dev/null; do
        tries=\$((tries - 1))
        if [ \$tries -le 0 ]; then
            echo "xdotool could not focus the window" > escape-failed.txt
            break
        fi
        sleep 0.1
    done
    xdotool keydown Escape || echo "xdotool could not press Escape" > escape-failed.txt
fi
while kill -0 \$pid 2> /dev/null; do
    sleep 0.1
done
xdotool keyup Escape 2> /dev/null
wait \$pid
EOF
    chmod +x escape.sh
    rm -f Error.log escape-failed.txt
    on_display timeout 300 ./escape.sh
    status=$?
    check_display_gone "escape"
    [ ! -f escape-failed.txt ] || fail "escape: $(cat escape-failed.txt)"
    [ "$status" -eq 0 ] || fail "escape: exit status $status"
    frames=$(sed -n 's/.*( \([0-9][0-9]*\) Frames ).*/\1/p' err.txt | head -n 1)
    if [ -z "$frames" ] || [ "$frames" -ge 801 ]; then
        fail "escape: the show ran its course (frame-rate line: ${frames:-none})"
    fi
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
