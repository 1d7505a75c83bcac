// Lossless PNG files of frames: the capture's and the window's screenshots.
#pragma once
#include <cstdint>

#include <vector>

// An RGB24 picture (rows top to bottom) as the bytes of a PNG file. False when it cannot be.
bool encode_png_rgb(const uint8_t* rgb, int32_t width, int32_t height, std::vector<uint8_t>* file);

// Writes an RGB24 picture (rows top to bottom) as a PNG file, synced to the disk unless `sync` is
// false (atomic_write.h: many files synced together later). Returns false when the file could
// not be written completely; nothing is left under `path` then.
bool write_png_rgb(const char* path, const uint8_t* rgb, int32_t width, int32_t height,
                   bool sync = true);
