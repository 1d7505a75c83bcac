#include "kit/keys/key_script_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/host/whole_file.h"
#include "os/input_file.h"

namespace {

constexpr std::size_t kLimitMiB = 64;
constexpr std::size_t kLimit = kLimitMiB << 20;

bool cannot_read(const char* path, const char* reason, std::string* why) {
    *why = std::string("cannot read key script '") + path + "': " + reason;
    return false;
}

}  // namespace

bool read_key_script_file(const char* path, std::vector<KeyEvent>* events, std::string* why) {
    // Looked at first, without waiting for a pipe's writer: a folder or a socket is refused, a
    // file over the limit too; a pipe or a device is then read to its end, through the same
    // handle.
    InputFile input;
    if (!input_open(path, &input)) return cannot_read(path, std::strerror(errno), why);
    const char* refused = nullptr;
    char too_large[64];
    std::snprintf(too_large, sizeof too_large, "larger than the %zu MiB limit", kLimitMiB);
    if (input.type == InputType::folder)
        refused = std::strerror(EISDIR);
    else if (input.type == InputType::other)
        refused = "not a regular file";
    else if (input.type == InputType::regular && input.size > kLimit)
        refused = too_large;
    if (refused == nullptr && input.type != InputType::regular && !input_wait_as_it_comes(&input))
        refused = std::strerror(errno);
    if (refused != nullptr) {
        input_close(&input);
        return cannot_read(path, refused, why);
    }
    errno = 0;
    const WholeFile text = read_whole_file(input.file, kLimit);
    const int code = errno;
    const bool read_failed = std::ferror(input.file) != 0;
    input_close(&input);
    if (text.bytes == nullptr) {
        if (read_failed) return cannot_read(path, std::strerror(code != 0 ? code : EIO), why);
        return cannot_read(path, code == ENOMEM ? std::strerror(ENOMEM) : too_large, why);
    }
    std::string reason;
    const bool parsed = parse_key_script_text(reinterpret_cast<const char*>(text.bytes), text.size,
                                              events, &reason);
    std::free(text.bytes);
    if (!parsed) *why = std::string(path) + ": " + reason;
    return parsed;
}

bool parse_key_script_text(const char* text, std::size_t length, std::vector<KeyEvent>* events,
                           std::string* why) {
    events->resize(key_script_capacity(length));
    uint32_t count = 0;
    char reason[160] = "";
    if (!parse_key_script(text, length, events->data(), static_cast<uint32_t>(events->size()),
                          &count, reason, sizeof reason)) {
        *why = reason[0] != '\0' ? reason : "unreadable key script";
        return false;
    }
    events->resize(count);
    events->shrink_to_fit();
    return true;
}
