// A Windows program's start: the command line taken again in UTF-16 and kept in UTF-8 (argv in
// the ANSI code page would lose every letter outside it), the standard streams in binary mode
// (a text mode writes CR LF for each LF: the hash lines, raw frames and logs must be Linux's
// bytes), and the console told that the texts are UTF-8.
#include "os/process_start.h"

// windows.h before the shell's header, which needs its types.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "os/win32/wide.h"

namespace {

bool has_handle(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void process_start(int* argc, char*** argv) {
    static std::vector<std::string> strings;
    static std::vector<char*> pointers;
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args != nullptr) {
        strings.clear();
        for (int i = 0; i < count; ++i) strings.push_back(utf8(args[i]));
        LocalFree(args);
        pointers.clear();
        for (std::string& s : strings) pointers.push_back(s.data());
        pointers.push_back(nullptr);
        *argc = count;
        *argv = pointers.data();
    }
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

void process_attach_console() {
    // Started from a console: its output goes there, unless it was redirected (a handle given).
    const bool output = has_handle(STD_OUTPUT_HANDLE), error = has_handle(STD_ERROR_HANDLE);
    if (output && error) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) return;
    SetConsoleOutputCP(CP_UTF8);
    if (!output && std::freopen("CONOUT$", "w", stdout) != nullptr) _setmode(1, _O_BINARY);
    if (!error && std::freopen("CONOUT$", "w", stderr) != nullptr) _setmode(2, _O_BINARY);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}
