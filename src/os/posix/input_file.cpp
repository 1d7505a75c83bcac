#include "os/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool input_open(const char* path, InputFile* input) {
    *input = InputFile{nullptr, InputType::other, 0};
    // Without waiting: a named pipe without its writer opens at once.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        struct stat named;
        const int code = errno;
        if (stat(path, &named) == 0 && S_ISSOCK(named.st_mode)) return true;  // sockets do not open
        errno = code;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int code = errno;
        close(fd);
        errno = code;
        return false;
    }
    input->type = S_ISREG(st.st_mode)    ? InputType::regular
                  : S_ISFIFO(st.st_mode) ? InputType::pipe
                  : S_ISCHR(st.st_mode)  ? InputType::device
                  : S_ISDIR(st.st_mode)  ? InputType::folder
                                         : InputType::other;
    input->size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    input->file = fdopen(fd, "rb");
    if (input->file == nullptr) {
        const int code = errno;
        close(fd);
        errno = code;
        return false;
    }
    return true;
}

bool input_wait_as_it_comes(InputFile* input) {
    const int fd = fileno(input->file);
    if (input->type == InputType::pipe) {
        // A pipe whose writer has not come yet reads as empty: wait on this same descriptor until
        // the writer has written or gone (the kernel tells a hang-up only once a writer was there).
        struct pollfd ready = {fd, POLLIN, 0};
        while (poll(&ready, 1, -1) < 0) {
            if (errno != EINTR) return false;
        }
    }
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

void input_close(InputFile* input) {
    if (input->file != nullptr) std::fclose(input->file);
    input->file = nullptr;
}
