#include "os/win32/unique_name.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

void fill_unique_name(char* at) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> counter{0};
    uint64_t seed = GetTickCount64() * 7919u + GetCurrentProcessId() * 104729u +
                    counter.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < 6; ++i) {
        at[i] = kLetters[seed % 36];
        seed /= 36;
    }
}
