#include "os/thread.h"

#include <pthread.h>
#include <signal.h>

#include <new>

namespace {

struct Start {
    void (*run)(void*);
    void* argument;
};

void* trampoline(void* start) {
    const Start s = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    s.run(s.argument);
    return nullptr;
}

bool start(pthread_t* thread, bool detached, void (*run)(void*), void* argument) {
    Start* s = new (std::nothrow) Start{run, argument};
    if (s == nullptr) return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete s;
        return false;
    }
    bool started =
        !detached || pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0;
    // The new thread takes no signal: they are the main thread's to handle.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    started = started && pthread_create(thread, &attributes, trampoline, s) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attributes);
    if (!started) delete s;
    return started;
}

}  // namespace

bool os_thread_start(OsThread* thread, void (*run)(void*), void* argument) {
    pthread_t t;
    if (!start(&t, false, run, argument)) return false;
    static_assert(sizeof(pthread_t) <= sizeof(uintptr_t));
    thread->handle = static_cast<uintptr_t>(t);
    return true;
}

void os_thread_join(OsThread* thread) {
    if (thread->handle == 0) return;
    pthread_join(static_cast<pthread_t>(thread->handle), nullptr);
    thread->handle = 0;
}

bool os_thread_start_detached(void (*run)(void*), void* argument) {
    pthread_t t;
    return start(&t, true, run, argument);
}
