// The console's input from standard input, for the keyboard queries made while no handler is
// installed (the show's texts: os/shared/console_streams.cpp): keys of the console itself, or the
// bytes of a pipe or a file given as standard input.
#include <conio.h>
#include <io.h>
#include <windows.h>

#include "platform/console.h"

namespace {

HANDLE input() {
    return GetStdHandle(STD_INPUT_HANDLE);
}

bool is_console(HANDLE h) {
    DWORD mode = 0;
    return GetConsoleMode(h, &mode) != 0;
}

}  // namespace

int32_t console_key_waiting() {
    const HANDLE h = input();
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return 0;
    if (is_console(h)) return _kbhit() != 0 ? 1 : 0;
    if (GetFileType(h) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        return PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) != 0 && available > 0 ? 1
                                                                                                : 0;
    }
    // A file is always ready to be read (at its end too), as poll() says of one.
    return GetFileType(h) == FILE_TYPE_DISK ? 1 : 0;
}

int32_t console_read_key() {
    const HANDLE h = input();
    if (h != nullptr && h != INVALID_HANDLE_VALUE && is_console(h)) return _getch();
    unsigned char c = 0;
    return _read(0, &c, 1) == 1 ? c : -1;
}
