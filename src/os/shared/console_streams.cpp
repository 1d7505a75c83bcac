// The show's texts through C stdio, so that muting (console_mute.h), the capture's redirections
// and the page's console panel take them as they take every other write.
#include <cstdio>

#include "platform/console.h"

void console_write_output(const char* text) {
    std::fputs(text, stdout);
}

void console_flush_output() {
    std::fflush(stdout);
}

void console_write_error(const char* text) {
    std::fputs(text, stderr);
}
