// Opening a file a user named, to be read whole: a regular file up to a limit, or a pipe or a
// device read as it comes (a named pipe waits for its writer).
#pragma once
#include <cstdint>
#include <cstdio>

enum class InputFile : uint8_t {
    opened,
    failed,       // errno says why
    folder,       // a folder
    not_regular,  // a socket or anything else that is no file, pipe or device
    too_large,    // a regular file over the limit
};

// Opens `path` for reading in binary mode into *file (null unless opened).
InputFile input_file_open(const char* path, uint64_t limit, std::FILE** file);
