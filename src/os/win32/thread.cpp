#include "os/thread.h"

#include <process.h>
#include <windows.h>

#include <new>

namespace {

struct Start {
    void (*run)(void*);
    void* argument;
};

unsigned __stdcall trampoline(void* start) {
    const Start s = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    s.run(s.argument);
    return 0;
}

uintptr_t start(void (*run)(void*), void* argument) {
    Start* s = new (std::nothrow) Start{run, argument};
    if (s == nullptr) return 0;
    const uintptr_t handle = _beginthreadex(nullptr, 0, trampoline, s, 0, nullptr);
    if (handle == 0) delete s;
    return handle;
}

}  // namespace

bool os_thread_start(OsThread* thread, void (*run)(void*), void* argument) {
    thread->handle = start(run, argument);
    return thread->handle != 0;
}

void os_thread_join(OsThread* thread) {
    if (thread->handle == 0) return;
    const HANDLE h = reinterpret_cast<HANDLE>(thread->handle);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    thread->handle = 0;
}

bool os_thread_start_detached(void (*run)(void*), void* argument) {
    const uintptr_t handle = start(run, argument);
    if (handle != 0) CloseHandle(reinterpret_cast<HANDLE>(handle));
    return handle != 0;
}
