// Screenshots of the frame on screen: lossless PNG files in the folder "screenshots" under the
// current folder, numbered from 1 in the order they are taken, never overwriting anything.
#pragma once
#include <cstddef>
#include <cstdint>

// Writes the RGB24 frame (rows top to bottom) as screenshots/three-NNNN-frame-F.png, NNNN one
// more than the highest number there (from 0001), F the frame's number; the folder is made when
// missing. True with the file's path in `path`; false with a one-line reason there instead, and
// nothing left behind.
bool write_screenshot_file(const uint8_t* rgb, int32_t width, int32_t height, uint32_t frame,
                           char* path, std::size_t size);
