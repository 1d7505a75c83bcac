// Reading a file whole, once: the module files and three-capture's key scripts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct WholeFile {
    uint8_t* bytes;    // malloc'd (free it), at least 1 byte long; null when the read failed
    std::size_t size;  // bytes read
};

// Reads `file` from where it stands to its end; the stream stays open. Works on pipes too. Fails
// on a read error, beyond `limit` bytes, or without memory.
WholeFile read_whole_file(std::FILE* file, std::size_t limit);
