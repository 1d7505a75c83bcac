// A file a user names for the programs to read (a key script): opened without waiting, looked at
// through that handle, and read through it as it comes, so that nothing written into a named pipe
// between looking and reading is lost.
#pragma once
#include <cstdint>
#include <cstdio>

enum class InputType : uint8_t {
    regular,  // a regular file
    pipe,     // a named pipe
    device,   // a character device (/dev/null, a terminal)
    folder,   // a folder
    other,    // anything else (a socket, a block device)
};

struct InputFile {
    std::FILE* file;  // open for reading, not yet waiting; null once closed
    InputType type;
    uint64_t size;  // of a regular file
};

// Opens `path` for reading without waiting for a pipe's writer and says what it is. False with
// errno set when it cannot be opened; a socket, which cannot be opened, is type `other`, with no
// file, and true.
bool input_open(const char* path, InputFile* input);

// Makes the input read as it comes: a pipe waits for its writer and then for each part of what it
// writes, up to its end; a device waits for what it gives. False with errno set.
bool input_wait_as_it_comes(InputFile* input);

// Closes the input (nothing when it has no file).
void input_close(InputFile* input);
