// The few questions about files that the rules for names (kit/names/output_names.h) ask the
// system, one a function, so that every system answers them and the rules stay in one place.
#pragma once
#include <cstddef>
#include <cstdint>

// One file, whichever name reaches it (on POSIX its device and inode number).
struct FileIdentity {
    uint64_t volume;
    uint64_t file;
};

inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.file == b.file;
}

enum class FileType : uint8_t {
    missing,  // nothing has the name (or it cannot be looked at)
    regular,  // a regular file
    folder,   // a folder
    stream,   // a device or a named pipe, written straight
    other,    // anything else (a socket)
};

// Whether `c` separates the parts of a name.
bool file_name_separator(char c);

// The name a write to `path` lands on, links at its end followed; false if too long or looping.
bool file_follow_links(const char* path, char* out, std::size_t size);

// What `path` is, links followed; its identity in `identity` unless it is missing.
FileType file_look(const char* path, FileIdentity* identity);

// Whether this process may write the existing file `path`; errno says why not.
bool file_writable(const char* path);

// The existing folder `path` as a whole name from the root, links resolved; false if it fails.
bool folder_real_path(const char* path, char* out, std::size_t size);

// Whether names in the existing folder `path` that differ only in case are one (false: unknown).
bool folder_ignores_case(const char* path);

// Calls `each` with every name in the folder `path` but "." and ".."; false if unreadable.
bool folder_each_entry(const char* path, void (*each)(const char* name, void* context),
                       void* context);

// Whether standard output is a regular file, and then its identity.
bool standard_output_file(FileIdentity* identity);
