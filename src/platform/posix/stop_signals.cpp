#include "platform/posix/stop_signals.h"

#include <unistd.h>

#include "platform/posix/atomic_write.h"

namespace {

void remove_temporaries_and_exit(int signal_number) {
    atomic_write_unlink_all();
    _exit(128 + signal_number);
}

}  // namespace

sigset_t stop_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals) sigaddset(&set, s);
    return set;
}

void stop_signals_install(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_mask = stop_signal_set();
    for (int s : kStopSignals) sigaction(s, &action, nullptr);
}

void stop_signals_remove_temporaries() {
    stop_signals_install(remove_temporaries_and_exit);
}
