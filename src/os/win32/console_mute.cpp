// Console muting's descriptor calls on Windows: the NUL device, in binary mode and not inherited.
#include "os/shared/console_mute_system.h"

#include <fcntl.h>
#include <io.h>

int console_null_open() {
    return _wopen(L"NUL", _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

int console_keep(int fd) {
    return _dup(fd);
}

void console_point(int fd, int source) {
    _dup2(source, fd);
}
