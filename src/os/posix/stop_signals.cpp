#include "os/stop_signals.h"

#include <unistd.h>

#include "os/atomic_write.h"
#include "os/posix/signal_set.h"

namespace {

void remove_temporaries_and_exit(int signal_number) {
    atomic_write_unlink_all();
    _exit(128 + signal_number);
}

}  // namespace

void stop_signals_install(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_mask = stop_signal_set();
    for (int s : kStopSignals) sigaction(s, &action, nullptr);
}

void stop_signals_remove_temporaries() {
    stop_signals_install(remove_temporaries_and_exit);
}

void stop_signals_hold() {
    const sigset_t set = stop_signal_set();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void stop_signals_release() {
    const sigset_t set = stop_signal_set();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}
