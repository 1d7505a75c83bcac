#include "os/input_file.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "os/win32/wide.h"

InputFile input_file_open(const char* path, uint64_t limit, std::FILE** file) {
    *file = nullptr;
    const std::wstring name = wide(path);
    const DWORD a = GetFileAttributesW(name.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return InputFile::folder;
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return InputFile::failed;
    }
    const DWORD type = GetFileType(h);
    LARGE_INTEGER size{};
    if (type == FILE_TYPE_DISK && GetFileSizeEx(h, &size) != 0 &&
        static_cast<uint64_t>(size.QuadPart) > limit) {
        CloseHandle(h);
        return InputFile::too_large;
    }
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE && type != FILE_TYPE_CHAR) {
        CloseHandle(h);
        return InputFile::not_regular;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return InputFile::failed;
    }
    *file = _fdopen(fd, "rb");
    if (*file == nullptr) {
        _close(fd);
        return InputFile::failed;
    }
    return InputFile::opened;
}
