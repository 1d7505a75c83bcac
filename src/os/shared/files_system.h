// What each system gives the files service's shared part (os/shared/files.cpp: the mapping of DOS
// names, the DATA folder's rules): the few calls on a host path it makes. A path "" is the current
// folder.
#pragma once
#include <cstddef>
#include <cstdio>

#include "os/file_identity.h"

// What `path` is, links followed: missing, regular, folder, or (what the show never opens) a
// stream or other.
FileType files_path_type(const char* path);

// Opens `path` with a C stdio mode, so that what is written is the bytes every system writes.
std::FILE* files_path_open(const char* path, const char* mode);

// `path` ends in `component`, after its folder's `folder_end` bytes. Where nothing has that exact
// name and the file system tells case apart, the single entry of the folder equal to it ignoring
// case (an ambiguous name is not guessed) into found (size bytes), and true; false to keep
// `component` as it is.
bool files_path_other_case(char* path, std::size_t folder_end, const char* component, char* found,
                           std::size_t size);

// The folder of the program `exe` (null: this process's own) into out; false when it is not known
// or does not fit.
bool files_program_folder(const char* exe, char* out, std::size_t size);

// Where an installed copy keeps its DATA's folder, after the program's folder; null where a copy
// keeps DATA beside the program only.
const char* files_installed_data();
