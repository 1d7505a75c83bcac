// Files service: the show names its files the DOS way ("DATA\PIC\LOGO.BMP", relative to the
// current directory); the host maps such a name to one of its own paths.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Opens a file named the DOS way with a C stdio mode ("rb", "w+", "wb+", ...). Returns null when
// the name cannot be mapped or the file cannot be opened. Names with ".." or an absolute path are
// refused: nothing is opened outside the current directory's tree and, for the names under
// "DATA\" that are read, the tree of the folder files_set_data_dir named. Only regular files are
// opened (or created): a directory, pipe or device under the name is refused.
std::FILE* files_open(const char* dos_name, const char* mode);

// Cuts an open file back to its first `length` bytes (the error log, when a seek goes back to
// before it grew). False when it cannot be.
bool files_truncate(std::FILE* file, int64_t length);

// Maps a DOS-style name to a host path into out (size bytes). Returns false when refused or when
// it does not fit. Components that do not exist with their exact name are matched to the single
// entry of their directory that equals them ignoring case.
bool files_map_name(const char* dos_name, char* out, std::size_t size);

// Makes names under "DATA\" that are opened for reading come from `dir`/DATA instead of the
// current directory's DATA; names opened for writing (Error.log, DATA\SCREEN's screenshots) stay
// in the current directory. Null or "" goes back to the current directory.
void files_set_data_dir(const char* dir);

// The folder whose DATA the show reads by default, into out: "." when the current directory has
// a DATA folder; else the executable's own folder when DATA is beside it (a build tree); else
// <executable's folder>/../share/three (an installed copy). False when none has one. `exe` is the
// executable's path; null for this process's own.
bool files_find_data_dir(const char* exe, char* out, std::size_t size);
