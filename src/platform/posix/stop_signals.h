// The signals that tell a program to stop (SIGINT, SIGTERM, SIGHUP), held back where a file is
// being made and registered, and the plain stop both programs share: every temporary of the
// atomic writer removed, exit with 128 + the signal's number.
#pragma once
#include <signal.h>

inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The stop signals as a set.
sigset_t stop_signal_set();

// Installs `handler` for every stop signal; each waits while one is handled, so that the cleanup
// runs once.
void stop_signals_install(void (*handler)(int));

// Installs the plain stop: the atomic writer's temporaries removed, then _exit(128 + signal).
void stop_signals_remove_temporaries();
