// Console muting's descriptor calls on POSIX: /dev/null, and copies not inherited by children.
#include "os/shared/console_mute_system.h"

#include <fcntl.h>
#include <unistd.h>

int console_null_open() {
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

int console_keep(int fd) {
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void console_point(int fd, int source) {
    dup2(source, fd);
}
