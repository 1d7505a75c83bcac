#include "os/std_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "os/win32/wide.h"

int std_output_copy() {
    const int fd = _dup(1);
    if (fd >= 0) {
        // Not inherited by child programs.
        SetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), HANDLE_FLAG_INHERIT, 0);
        _setmode(fd, _O_BINARY);
    }
    return fd;
}

bool std_output_to_error() {
    return _dup2(2, 1) == 0;
}

bool std_error_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int stream_open_for_writing(const char* path) {
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) CloseHandle(h);
    return fd;
}

std::FILE* descriptor_stream(int fd) {
    return _fdopen(fd, "wb");
}

void descriptor_close(int fd) {
    _close(fd);
}
