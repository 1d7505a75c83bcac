#include "os/input_file.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "os/win32/wide.h"

bool input_open(const char* path, InputFile* input) {
    *input = InputFile{nullptr, InputType::other, 0};
    const std::wstring name = wide(path);
    const DWORD a = GetFileAttributesW(name.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        input->type = InputType::folder;
        return true;
    }
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return false;
    }
    const DWORD type = GetFileType(h);
    input->type = type == FILE_TYPE_DISK   ? InputType::regular
                  : type == FILE_TYPE_PIPE ? InputType::pipe
                  : type == FILE_TYPE_CHAR ? InputType::device
                                           : InputType::other;
    LARGE_INTEGER size{};
    if (input->type == InputType::regular && GetFileSizeEx(h, &size) != 0)
        input->size = static_cast<uint64_t>(size.QuadPart);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
        return false;
    }
    input->file = _fdopen(fd, "rb");
    if (input->file == nullptr) {
        const int code = errno;
        _close(fd);
        errno = code;
        return false;
    }
    return true;
}

bool input_wait_as_it_comes(InputFile*) {
    // A read on Windows waits for what a pipe or a device gives already.
    return true;
}

void input_close(InputFile* input) {
    if (input->file != nullptr) std::fclose(input->file);
    input->file = nullptr;
}
