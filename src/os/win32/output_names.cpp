// The output-name rules on Windows: a file is known by its volume's serial number and its file
// index (the C library's st_ino is always 0 there), and a name not made yet by its full path,
// compared ignoring case as NTFS and FAT compare names. A device (NUL, CON, a named pipe) is
// written straight. Symbolic links are rare on Windows and the calls that write follow them
// themselves, so a name is taken as it is.
#include "os/output_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/data_folder.h"
#include "os/win32/wide.h"
#include "platform/files.h"

namespace {

constexpr const char* kShowsPrefix = "the show's ";
constexpr int kDataDepth = 4;

struct Identity {
    bool exists;
    DWORD volume;
    uint64_t index;
    std::wstring where;  // of a name not made yet: its full path
};

Identity identify(const std::string& path) {
    Identity id{false, 0, 0, L""};
    const std::wstring name = wide(path.c_str());
    const HANDLE h =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        const bool known = GetFileInformationByHandle(h, &info) != 0;
        CloseHandle(h);
        if (known) {
            id.exists = true;
            id.volume = info.dwVolumeSerialNumber;
            id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
            return id;
        }
    }
    wchar_t full[32768];
    const DWORD length = GetFullPathNameW(name.c_str(), 32768, full, nullptr);
    id.where = length > 0 && length < 32768 ? std::wstring(full) : name;
    return id;
}

bool same(const Identity& a, const Identity& b) {
    if (a.exists != b.exists) return false;
    if (a.exists) return a.volume == b.volume && a.index == b.index;
    return CompareStringOrdinal(a.where.c_str(), static_cast<int>(a.where.size()), b.where.c_str(),
                                static_cast<int>(b.where.size()), TRUE) == CSTR_EQUAL;
}

void add_files_below(const std::string& folder, const std::string& shown, int depth,
                     std::vector<NamedFile>* names) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide((folder + "/*").c_str()).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = utf8(found.cFileName);
        if (name == "." || name == "..") continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names->push_back({"the show's file", shown + "/" + name});
        else if (depth > 0)
            add_files_below(folder + "/" + name, shown + "/" + name, depth - 1, names);
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
}

}  // namespace

OutputKind output_kind(const char* path, char* error, std::size_t error_size) {
    const std::wstring name = wide(path);
    const DWORD a = GetFileAttributesW(name.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        std::snprintf(error, error_size, "cannot write '%s': %s", path, std::strerror(EISDIR));
        return OutputKind::refused;
    }
    // A device or a pipe answers to its name whether or not a file of it is listed.
    const HANDLE h =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return OutputKind::file;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE ? OutputKind::stream : OutputKind::file;
}

bool output_follow_links(const char* path, char* out, std::size_t size) {
    const std::size_t length = std::strlen(path);
    if (length >= size) return false;
    std::memcpy(out, path, length + 1);
    return true;
}

void add_show_files(const char* data_dir, std::vector<NamedFile>* names) {
    char data[4096];
    if (files_data_folder(data_dir, data, sizeof data))
        add_files_below(data, data, kDataDepth, names);
    char log[4096];
    if (files_map_name("Error.log", log, sizeof log)) names->push_back({"the show's log", log});
}

bool names_are_distinct(const std::vector<NamedFile>& names, char* error, std::size_t error_size) {
    std::vector<Identity> ids;
    ids.reserve(names.size());
    for (const NamedFile& n : names) ids.push_back(identify(n.path));
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            const bool both_the_shows = names[i].what.rfind(kShowsPrefix, 0) == 0 &&
                                        names[j].what.rfind(kShowsPrefix, 0) == 0;
            if (names[i].path.empty() || names[j].path.empty() || both_the_shows ||
                !same(ids[i], ids[j]))
                continue;
            std::snprintf(error, error_size, "%s '%s' and %s '%s' are one file",
                          names[i].what.c_str(), names[i].path.c_str(), names[j].what.c_str(),
                          names[j].path.c_str());
            return false;
        }
    }
    return true;
}
