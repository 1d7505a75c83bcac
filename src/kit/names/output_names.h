// The names a user gives the programs for what they write, treated alike by both and on every
// system (which answers only the questions of os/file_identity.h):
// - a regular file or a new name is written through the atomic writer (a temporary beside it,
//   renamed when whole); an existing one only when this user may write it;
// - a symbolic link is followed: the file it points to is written that way, the link stays;
// - a device or a named pipe is written straight;
// - anything else (a folder, a socket) is refused before the show.
// And no two of the names given, outputs or inputs, nor any of them and the show's own files, nor
// a frame of the PNG folder, nor standard output when it is a file, may be one file: one would
// overwrite the other. Two names are one file when they reach the same file, or would make it:
// the same place once links are followed and, where the folder's file system ignores case, case
// is left aside.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class OutputKind : uint8_t {
    file,     // a regular file or a new name (possibly through a symbolic link)
    stream,   // a device or a named pipe
    refused,  // anything else; the reason is in `error`
};

// What `path` is, by the rule above. "cannot write 'PATH': Is a directory", "...: not a regular
// file" or, for a file this user may not write, "...: Permission denied" when refused.
OutputKind output_kind(const char* path, char* error, std::size_t error_size);

enum class NameRole : uint8_t {
    file,             // one file
    frame_folder,     // a folder whose frame_<5 or more digits>.png files are written
    standard_output,  // standard output (the path is "-")
};

// A name given on the command line, with what gave it ("--raw", "the show's log").
struct NamedFile {
    std::string what;
    std::string path;
    NameRole role = NameRole::file;
};

// Whether `leaf`, the last part of a name, is one a frame folder's files take (frame_, at least
// five digits, .png).
bool is_frame_name(const std::string& leaf);

// Adds the show's own files: every file under the DATA folder in `data_dir` ("" for the current
// folder) and the log the show writes where it runs.
void add_show_files(const char* data_dir, std::vector<NamedFile>* names);

// Adds standard output as `what` when it is a regular file.
void add_standard_output(const char* what, std::vector<NamedFile>* names);

// False, with "--raw 'x' and --audio 'x' are one file" or "--raw 'x' is a frame that --png 'p'
// writes" in `error`, when two of `names` are one file by the rule above. Empty paths are left
// out, and the show's own files are not compared among themselves.
bool names_are_distinct(const std::vector<NamedFile>& names, char* error, std::size_t error_size);
