#include "kit/keys/key_script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/host/whole_file.h"

namespace {

constexpr std::size_t kLimitMiB = 64;
constexpr std::size_t kLimit = kLimitMiB << 20;

bool cannot_read(const char* path, const char* reason, std::string* why) {
    *why = std::string("cannot read key script '") + path + "': " + reason;
    return false;
}

}  // namespace

bool read_key_script_file(const char* path, std::vector<KeyEvent>* events, std::string* why) {
    // Opened without waiting (a named pipe without its writer), to be looked at first: a folder or
    // a socket is refused, a file over the limit too; a pipe or a device is read to its end.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat named;
    if (fd < 0 && stat(path, &named) == 0 && S_ISSOCK(named.st_mode))
        return cannot_read(path, "not a regular file", why);  // sockets do not open
    if (fd < 0) return cannot_read(path, std::strerror(errno), why);
    struct stat st;
    const char* refused = nullptr;
    char too_large[64];
    std::snprintf(too_large, sizeof too_large, "larger than the %zu MiB limit", kLimitMiB);
    if (fstat(fd, &st) != 0)
        refused = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        refused = std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
        refused = "not a regular file";
    else if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > kLimit)
        refused = too_large;
    if (refused != nullptr) {
        close(fd);
        return cannot_read(path, refused, why);
    }
    std::FILE* f = nullptr;
    if (S_ISFIFO(st.st_mode)) {
        // A pipe is read as it comes: opened again, waiting for its writer.
        close(fd);
        f = std::fopen(path, "rb");
    } else {
        // A device (/dev/null, a terminal) is read as it comes too, up to the limit.
        if (S_ISCHR(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        f = fdopen(fd, "rb");
        if (f == nullptr) close(fd);
    }
    if (f == nullptr) return cannot_read(path, std::strerror(errno), why);
    errno = 0;
    const WholeFile text = read_whole_file(f, kLimit);
    const int code = errno;
    const bool read_failed = std::ferror(f) != 0;
    std::fclose(f);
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
