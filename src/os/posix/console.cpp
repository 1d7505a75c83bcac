// The console's input from standard input, for the keyboard queries made while no handler is
// installed (the show's texts: os/shared/console_streams.cpp).
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"

int32_t console_key_waiting() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0 ? 1 : 0;
}

int32_t console_read_key() {
    // On a terminal, read one key without echo and without waiting for Enter.
    termios saved;
    const bool tty = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    unsigned char c = 0;
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return got == 1 ? c : -1;
}
