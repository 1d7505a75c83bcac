// Frame-rate statistics: frames counted over the time of day between two stamps.
#pragma once
#include <cstdint>

#include "driver/show_state.h"

struct TimeStamp {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t hundredths;
    bool operator==(const TimeStamp&) const = default;
};

struct FrameRateState {
    float measured_frames;  // passes counted since stats_start
    TimeStamp start_stamp;
    TimeStamp end_stamp;
    int32_t elapsed_hundredths;
    float frame_rate;  // frames per hundredth of a second
    bool operator==(const FrameRateState&) const = default;
};
inline constexpr FrameRateState& frame_rate_state = show_record<FrameRateState>;
inline constexpr float& measured_frames = frame_rate_state.measured_frames;
inline constexpr TimeStamp& start_stamp = frame_rate_state.start_stamp;
inline constexpr TimeStamp& end_stamp = frame_rate_state.end_stamp;
inline constexpr int32_t& elapsed_hundredths = frame_rate_state.elapsed_hundredths;
inline constexpr float& frame_rate = frame_rate_state.frame_rate;

// No frames counted; the start stamp taken.
void stats_start();
// One more frame.
void stats_count_frame();
// The end stamp taken.
void stats_stop();
// Works out the rate and writes the frame-rate line to the screen.
void stats_report();
