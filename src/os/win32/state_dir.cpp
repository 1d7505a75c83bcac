// The state folder on Windows: %LOCALAPPDATA%\three, where a program keeps what is the user's
// and this machine's (the show's Error.log and screenshots when it starts from the desktop).
#include "os/state_dir.h"

#include <cstdio>

#include "os/win32/wide.h"

namespace {

bool fail(char* error, std::size_t error_size, const char* what, const std::wstring& path) {
    if (error_size > 0) {
        std::snprintf(error, error_size, "%s %s: Windows error %lu", what,
                      utf8(path.c_str()).c_str(), static_cast<unsigned long>(GetLastError()));
    }
    return false;
}

}  // namespace

bool use_state_folder(char* error, std::size_t error_size) {
    if (error_size > 0) error[0] = '\0';
    wchar_t base[32768];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, 32768);
    if (length == 0 || length >= 32768) {
        if (error_size > 0)
            std::snprintf(error, error_size, "no state folder: LOCALAPPDATA is not set");
        return false;
    }
    const std::wstring path = std::wstring(base) + L"\\three";
    if (CreateDirectoryW(path.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS)
        return fail(error, error_size, "cannot create", path);
    const DWORD a = GetFileAttributesW(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetLastError(ERROR_DIRECTORY);
        return fail(error, error_size, "cannot create", path);
    }
    if (SetCurrentDirectoryW(path.c_str()) == 0)
        return fail(error, error_size, "cannot enter", path);
    return true;
}
