// The requests that tell a program to stop (on POSIX the signals SIGINT, SIGTERM and SIGHUP), held
// back where a file is being made and registered, and the plain stop both programs share: every
// temporary of the atomic writer removed, exit with 128 + the signal's number.
#pragma once

// Installs `handler` for every stop request; each waits while one is handled, so that the cleanup
// runs once. The handler gets the signal's number and must be async-signal-safe.
void stop_signals_install(void (*handler)(int));

// Installs the plain stop: the atomic writer's temporaries removed, then _exit(128 + signal).
void stop_signals_remove_temporaries();

// Holds the stop requests back for the whole process (while outputs are made or moved into place,
// which must not be cut in half), and lets them through again; one that came meanwhile is handled
// then.
void stop_signals_hold();
void stop_signals_release();
