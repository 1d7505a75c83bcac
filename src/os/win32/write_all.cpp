#include "os/write_all.h"

#include <io.h>

#include <cerrno>

#include "os/win32/wide.h"

bool write_all(int fd, const uint8_t* bytes, std::size_t size) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    while (size > 0) {
        const DWORD part = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD n = 0;
        if (WriteFile(h, bytes, part, &n, nullptr) == 0) {
            const DWORD error = GetLastError();
            // A named pipe of this process that its reader has not opened yet: wait for it.
            if (error == ERROR_PIPE_LISTENING &&
                (ConnectNamedPipe(h, nullptr) != 0 || GetLastError() == ERROR_PIPE_CONNECTED))
                continue;
            errno = errno_of(error);
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= n;
    }
    return true;
}
