// Arbitrary bytes as a key script: the parser must refuse or accept, never misbehave, and every
// event it accepts must be well formed and come back the same when written out and read again.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/keys/key_script.h"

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
    static const uint8_t pause[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
    for (uint32_t i = 0; i < count; ++i) {
        const KeyEvent& e = events[i];
        if (i > 0 && events[i - 1].frame > e.frame) std::abort();
        if (e.byte_count == sizeof pause) {
            if (std::memcmp(e.bytes, pause, sizeof pause) != 0) std::abort();
        } else {
            if (e.byte_count < 1 || e.byte_count > 2) std::abort();
            if (e.byte_count == 2 && e.bytes[0] != 0xE0) std::abort();
            const uint8_t key = e.bytes[e.byte_count - 1] & 0x7F;
            if (key == 0) std::abort();
        }
        char line[64];
        const std::size_t length = format_key_event(e, line, sizeof line);
        if (length == 0) std::abort();
        KeyEvent again[1];
        uint32_t again_count = 0;
        if (!parse_key_script(line, length, again, 1, &again_count, error, sizeof error) ||
            again_count != 1 || again[0].frame != e.frame || again[0].byte_count != e.byte_count ||
            std::memcmp(again[0].bytes, e.bytes, e.byte_count) != 0)
            std::abort();
    }
    return 0;
}
