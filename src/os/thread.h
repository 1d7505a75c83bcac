// A thread of the programs' own, started without exceptions; on POSIX it takes no stop signal
// (they are the main thread's to handle).
#pragma once
#include <cstdint>

struct OsThread {
    uintptr_t handle;  // 0 while none runs
};

// Starts `run(argument)` on a new thread. False when none could be started.
bool os_thread_start(OsThread* thread, void (*run)(void*), void* argument);

// Waits for the thread to end. Nothing when none runs.
void os_thread_join(OsThread* thread);

// Starts `run(argument)` on a thread that nobody waits for. False when none could be started.
bool os_thread_start_detached(void (*run)(void*), void* argument);
