// What show_probe writes for every presented frame.
#pragma once
#include <cstdint>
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
    if (history_buffer != nullptr) r.history_hash = frame_hash(history_buffer, bytes);
    if (back_buffer != nullptr) r.back_hash = frame_hash(back_buffer, bytes);
    return r;
}
