// Arbitrary bytes as a key script: the parser must refuse or accept, never misbehave, and every
// event it accepts must be well formed.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/shared/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<KeyEvent> events(4096);
    uint32_t count = 0;
    char error[160];
    const bool ok =
        parse_key_script(reinterpret_cast<const char*>(data), size, events.data(),
                         static_cast<uint32_t>(events.size()), &count, error, sizeof error);
    if (!ok) {
        if (std::memchr(error, '\0', sizeof error) == nullptr) std::abort();
        return 0;
    }
    if (count > events.size()) std::abort();
    for (uint32_t i = 0; i < count; ++i) {
        const KeyEvent& e = events[i];
        if (i > 0 && events[i - 1].frame > e.frame) std::abort();
        if (e.byte_count < 1 || e.byte_count > 2) std::abort();
        if (e.byte_count == 2 && e.bytes[0] != 0xE0) std::abort();
        const uint8_t key = e.bytes[e.byte_count - 1] & 0x7F;
        if (key == 0) std::abort();
    }
    return 0;
}
