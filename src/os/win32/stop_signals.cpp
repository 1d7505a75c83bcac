// The stop requests of a console program on Windows: Ctrl+C, Ctrl+Break and the console window
// closed (or the user logging off), through SetConsoleCtrlHandler. Windows runs the handler on a
// thread of its own while the program goes on, so holding them back is a flag the handler waits
// on, and once a stop is under way the program's own thread parks at its next hold.
#include "os/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "os/atomic_write.h"
#include "os/win32/stopping.h"

namespace {

void (*installed)(int) = nullptr;
std::atomic<bool> held{false};
std::atomic<bool> stopping{false};
DWORD handling_thread = 0;

// The signal a Linux program would have had for each event, so that the exit codes agree.
int signal_of(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return SIGINT;
        case CTRL_BREAK_EVENT:
            return SIGTERM;
        default:
            return 1;  // SIGHUP: the console went away
    }
}

BOOL WINAPI on_event(DWORD event) {
    if (installed == nullptr) return FALSE;
    bool expected = false;
    if (!stopping.compare_exchange_strong(expected, true)) {
        // A second event while the first is handled: the first ends the process.
        for (;;) Sleep(INFINITE);
    }
    handling_thread = GetCurrentThreadId();
    while (held.load(std::memory_order_acquire)) Sleep(1);
    installed(signal_of(event));
    return TRUE;
}

void remove_temporaries_and_exit(int signal_number) {
    atomic_write_unlink_all();
    _exit(128 + signal_number);
}

}  // namespace

bool stop_begun() {
    return stopping.load(std::memory_order_acquire);
}

void stop_park() {
    for (;;) Sleep(INFINITE);
}

void stop_signals_install(void (*handler)(int)) {
    // Registered once: installed again, the handler is replaced.
    static const bool registered = SetConsoleCtrlHandler(on_event, TRUE) != 0;
    (void)registered;
    installed = handler;
}

void stop_signals_remove_temporaries() {
    stop_signals_install(remove_temporaries_and_exit);
}

void stop_signals_hold() {
    // The program's thread, once a stop has begun, waits here for the end.
    if (stopping.load(std::memory_order_acquire) && GetCurrentThreadId() != handling_thread)
        for (;;) Sleep(INFINITE);
    held.store(true, std::memory_order_release);
}

void stop_signals_release() {
    held.store(false, std::memory_order_release);
}
