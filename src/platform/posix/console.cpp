// The console on the process's standard streams: input from standard input, for the keyboard
// queries made while no handler is installed; the show's texts through C stdio, so that muting
// (console_mute.h) and the capture's redirections take them as they take every other write.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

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

void console_write_output(const char* text) {
    std::fputs(text, stdout);
}

void console_flush_output() {
    std::fflush(stdout);
}

void console_write_error(const char* text) {
    std::fputs(text, stderr);
}
