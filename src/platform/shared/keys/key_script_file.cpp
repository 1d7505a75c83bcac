#include "platform/shared/keys/key_script_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/shared/host/whole_file.h"

bool read_key_script_file(const char* path, std::vector<KeyEvent>* events, std::string* why) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        *why = std::string("cannot read key script '") + path + "': " + std::strerror(errno);
        return false;
    }
    const WholeFile text = read_whole_file(f, std::size_t{64} << 20);
    std::fclose(f);
    if (text.bytes == nullptr) {
        *why = std::string("cannot read key script '") + path + "'";
        return false;
    }
    events->resize(key_script_capacity(text.size));
    uint32_t count = 0;
    char reason[160];
    const bool parsed =
        parse_key_script(reinterpret_cast<const char*>(text.bytes), text.size, events->data(),
                         static_cast<uint32_t>(events->size()), &count, reason, sizeof reason);
    std::free(text.bytes);
    if (!parsed) {
        *why = std::string(path) + ": " + reason;
        return false;
    }
    events->resize(count);
    events->shrink_to_fit();
    return true;
}
