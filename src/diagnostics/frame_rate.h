// Frame-rate statistics: frames counted over the time of day between two stamps.
#pragma once
#include <cstdint>

struct TimeStamp {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t hundredths;
};

extern float measured_frames;
extern TimeStamp start_stamp;
extern TimeStamp end_stamp;
extern int32_t elapsed_hundredths;
extern float frame_rate;

void stats_start();
void stats_count_frame();
void stats_stop();
void stats_report();
