// Writing a whole block to a descriptor (a pipe takes a large block in several parts).
#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

// Writes all `size` bytes, again after a signal cut a write short. False on the first error
// (errno tells which; EPIPE when a pipe's reader has gone).
inline bool write_all(int fd, const uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
