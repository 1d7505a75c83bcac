#include "os/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

int std_output_copy() {
    return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
}

bool std_output_to_error() {
    return dup2(STDERR_FILENO, STDOUT_FILENO) >= 0;
}

bool std_error_is_terminal() {
    return isatty(STDERR_FILENO) == 1;
}

int stream_open_for_writing(const char* path) {
    return open(path, O_WRONLY | O_CLOEXEC);
}

std::FILE* descriptor_stream(int fd) {
    return fdopen(fd, "wb");
}

void descriptor_close(int fd) {
    close(fd);
}
