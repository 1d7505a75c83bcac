// What show_probe writes for every presented frame.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "driver/show_state_copy.h"
#include "support/frame_hash.h"

// The show's whole pass state at a present (r.frame_counter, r.key_state, ...), without what
// differs from process to process by nature, what the records point to that a later frame reads,
// and the presented frame.
struct PresentRecord : PassState {
    uint8_t bits_per_pixel;  // of the presentation
    uint8_t has_pixels;      // 320 x 240 RGB24 follow the record
    uint64_t hash;           // of the presented frame, as RGB24
    uint64_t history_hash;   // of history_buffer's bytes (the feedback trail, the zoom's copy)
    uint64_t back_hash;      // of back_buffer's bytes (what the closing transition draws over)
};
static_assert(std::is_trivially_copyable_v<PresentRecord>, "records go through a pipe as bytes");

// A hash of a buffer's bytes, taken 32 at a time in four lanes: much quicker than the frame hash,
// for the buffers of every present.
inline uint64_t buffer_hash(const uint8_t* bytes, std::size_t size) {
    uint64_t lane[4] = {0x9E3779B97F4A7C15u ^ size, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u,
                        0x27D4EB2F165667C5u};
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        for (int k = 0; k < 4; ++k) {
            uint64_t word;
            std::memcpy(&word, bytes + i + 8 * k, 8);
            lane[k] = (lane[k] ^ word) * 0x100000001B3u;
            lane[k] ^= lane[k] >> 29;
        }
    }
    uint64_t h = lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7);
    for (; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001B3u;
    return h;
}

// The show's state now, at a present of the frame rgb (width x height RGB24).
inline PresentRecord current_present_record(const uint8_t* rgb, int32_t width, int32_t height) {
    PresentRecord r{save_records(PassRecords{}), 0, 0, 0, 0, 0};
    // Addresses and the clock's readings: a field that holds one and is not cleared here makes
    // every comparison of two runs fail.
    r.back_buffer = r.history_buffer = r.convert_buffer = r.framebuffer = nullptr;
    r.mode_list = nullptr;
    r.saved_keyboard_handler = nullptr;
    r.error_log = nullptr;
    r.start_stamp = r.end_stamp = TimeStamp{};
    r.bits_per_pixel = video_mode.mode_info.bits_per_pixel;
    r.hash = width == 320 && height == 240 ? frame_hash(rgb) : 0;
    const auto bytes =
        static_cast<std::size_t>(video_mode.frame_bytes > 0 ? video_mode.frame_bytes : 0);
    if (history_buffer != nullptr) r.history_hash = buffer_hash(history_buffer, bytes);
    if (back_buffer != nullptr) r.back_hash = buffer_hash(back_buffer, bytes);
    return r;
}

// What two runs must agree on: the whole pass state, what it points to and the presented frame.
inline bool same_present(const PresentRecord& a, const PresentRecord& b) {
    return static_cast<const PassState&>(a) == b && a.bits_per_pixel == b.bits_per_pixel &&
           a.hash == b.hash && a.history_hash == b.history_hash && a.back_hash == b.back_hash;
}
