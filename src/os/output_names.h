// The names a user gives the programs for what they write, treated alike by both:
// - a regular file or a new name is written through the atomic writer (a temporary beside it,
//   renamed when whole);
// - a symbolic link is followed: the file it points to is written that way, the link stays;
// - a device or a named pipe is written straight;
// - anything else (a folder, a socket) is refused before the show.
// And no two of the names given, outputs or inputs, nor any of them and the show's own files,
// may be one file: one would overwrite the other.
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

// What `path` is, by the rule above. "cannot write 'PATH': Is a directory" or "...: not a regular
// file" when refused.
OutputKind output_kind(const char* path, char* error, std::size_t error_size);

// The name a write to `path` lands on: symbolic links at its end followed, also to a name not
// made yet. False when it does not fit in `size` or the links go round.
bool output_follow_links(const char* path, char* out, std::size_t size);

// A name given on the command line, with what gave it ("--raw", "the show's log").
struct NamedFile {
    std::string what;
    std::string path;
};

// Adds the show's own files: every file under the DATA folder in `data_dir` ("" for the current
// folder) and the log the show writes where it runs.
void add_show_files(const char* data_dir, std::vector<NamedFile>* names);

// False, with "--raw 'x' and --audio 'x' are one file" in `error`, when two of `names` are one
// file: by the file's identity where it exists, else by where the name would be made (symbolic
// links of its folders and at its end resolved). Empty paths are left out.
bool names_are_distinct(const std::vector<NamedFile>& names, char* error, std::size_t error_size);
