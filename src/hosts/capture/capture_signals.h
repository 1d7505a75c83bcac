// What three-capture does when it is told to stop (SIGINT, SIGTERM, SIGHUP) or its frames' reader
// goes away: stop ffmpeg, remove every temporary and every file the capture made, so that nothing
// is left under any requested name, and exit with 128 + the signal's number. Error.log keeps what
// the show wrote (it is written through at once). Everything here is async-signal-safe.
#pragma once

// Installs the handlers, and ignores SIGPIPE (a write to a closed pipe then fails and is handled
// where it happens).
void capture_signals_install();

// Holds the signals back (while outputs are made or moved into place, which must not be cut in
// half), and lets them through again; one that came meanwhile is handled then.
void capture_signals_hold();
void capture_signals_release();

// From now on the "interrupted" line starts on a line of its own: the show has begun writing.
void capture_signals_show_started();

// The stop when a pipe's reader has gone: SIGPIPE's number (13 wherever it exists), so that the
// exit status is 141 on every system.
inline constexpr int kStopBrokenPipe = 13;

// Removes everything as a signal would and exits at once with 128 + `signal_number`; with
// `quiet` without the "interrupted" line.
[[noreturn]] void capture_stop_now(int signal_number, bool quiet);
