// The hash that names a presented frame in regression tables and in the page's reports: 64-bit
// FNV-1a over its RGB24 bytes (offset basis 14695981039346656037, prime 1099511628211).
#pragma once
#include <cstddef>
#include <cstdint>

inline uint64_t frame_hash(const uint8_t* rgb, std::size_t size) {
    uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= rgb[i];
        h *= 1099511628211ull;
    }
    return h;
}
