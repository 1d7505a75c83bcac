#include "os/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

InputFile input_file_open(const char* path, uint64_t limit, std::FILE** file) {
    *file = nullptr;
    // Opened without waiting (a named pipe without its writer), to be looked at first.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat named;
    if (fd < 0 && stat(path, &named) == 0 && S_ISSOCK(named.st_mode))
        return InputFile::not_regular;  // sockets do not open
    if (fd < 0) return InputFile::failed;
    struct stat st;
    InputFile refused = InputFile::opened;
    if (fstat(fd, &st) != 0)
        refused = InputFile::failed;
    else if (S_ISDIR(st.st_mode))
        refused = InputFile::folder;
    else if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
        refused = InputFile::not_regular;
    else if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > limit)
        refused = InputFile::too_large;
    if (refused != InputFile::opened) {
        const int code = errno;
        close(fd);
        errno = code;
        return refused;
    }
    if (S_ISFIFO(st.st_mode)) {
        // A pipe is read as it comes, once its writer is there: this descriptor waits for it.
        // (Opened again to wait, the name would lose what a writer that came and went already
        // left in the pipe, and then wait for another for good.) Linux tells a pipe whose writer
        // has gone only once one came.
        pollfd ready{fd, POLLIN, 0};
        while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
        }
    }
    // A pipe or a device (/dev/null, a terminal) is read as it comes, waiting for more.
    if (!S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *file = fdopen(fd, "rb");
    if (*file == nullptr) {
        const int code = errno;
        close(fd);
        errno = code;
    }
    return *file != nullptr ? InputFile::opened : InputFile::failed;
}
