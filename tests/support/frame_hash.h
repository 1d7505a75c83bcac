// 64-bit FNV-1a of one presented 320 x 240 RGB24 frame, for regression tables (the web page's
// tests compute the same).
#pragma once
#include <cstddef>
#include <cstdint>

inline uint64_t frame_hash(const uint8_t* frame, std::size_t size = 320 * 240 * 3) {
    uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= frame[i];
        h *= 1099511628211ull;
    }
    return h;
}
