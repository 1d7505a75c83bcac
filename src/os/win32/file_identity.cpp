// The questions of the names rules on Windows: a file is its volume's serial number and its file
// index (the C library's st_ino is always 0 there); names are compared as the folder compares
// them, which on NTFS and FAT is ignoring case; NUL, CON and pipes are streams. Symbolic links
// are rare on Windows and the calls that write follow them themselves, so a name is taken as given.
#include "os/file_identity.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "os/shared/file_identity_system.h"
#include "os/win32/wide.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool identity_of(HANDLE h, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info) == 0) return false;
    *identity =
        FileIdentity{info.dwVolumeSerialNumber,
                     (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

}  // namespace

bool file_name_separator(char c) {
    return c == '/' || c == '\\';
}

bool file_follow_links(const char* path, char* out, std::size_t size) {
    const std::size_t length = std::strlen(path);
    if (length >= size) return false;
    std::memcpy(out, path, length + 1);
    return true;
}

FileType file_look(const char* path, FileIdentity* identity) {
    const std::wstring name = wide(path);
    const HANDLE h = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FileType::missing;
    const DWORD type = GetFileType(h);
    FileIdentity found{0, 0};
    const bool known = type == FILE_TYPE_DISK && identity_of(h, &found);
    CloseHandle(h);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        *identity = FileIdentity{0, 0};
        return FileType::stream;
    }
    if (!known) return FileType::other;
    *identity = found;
    const DWORD a = GetFileAttributesW(name.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileType::folder
                                                                               : FileType::regular;
}

bool file_writable(const char* path) {
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errno_of(GetLastError());
        return false;
    }
    CloseHandle(h);
    return true;
}

bool folder_real_path(const char* path, char* out, std::size_t size) {
    const HANDLE h = CreateFileW(wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    wchar_t full[32768];
    DWORD length = GetFinalPathNameByHandleW(h, full, 32768, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (length == 0 || length >= 32768) {
        length = GetFullPathNameW(wide(path).c_str(), 32768, full, nullptr);
        if (length == 0 || length >= 32768) return false;
    }
    std::string name = utf8(full);
    if (name.rfind("\\\\?\\", 0) == 0) name.erase(0, 4);  // the long-name prefix
    if (name.size() >= size) return false;
    std::memcpy(out, name.c_str(), name.size() + 1);
    return true;
}

bool file_name_taken(const char* path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool file_make_probe(const char* path) {
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

uint64_t file_process_number() {
    return GetCurrentProcessId();
}

bool folder_each_entry(const char* path, void (*each)(const char* name, void* context),
                       void* context) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((wide(path) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::string name = utf8(found.cFileName);
        if (name != "." && name != "..") each(name.c_str(), context);
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return true;
}

bool standard_output_file(FileIdentity* identity) {
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) return false;
    return identity_of(h, identity);
}
