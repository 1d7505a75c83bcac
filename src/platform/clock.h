// Clock service: the time of day and a wait. Called by the frame-rate statistics and the driver.
#pragma once
#include <cstdint>

struct ClockTime {
    uint8_t hour;        // 0..23
    uint8_t minute;      // 0..59
    uint8_t second;      // 0..59
    uint8_t hundredths;  // 0..99
};

// The local time of day.
ClockTime clock_time_of_day();

// Waits the given number of milliseconds (a window host keeps handling its events meanwhile).
void clock_wait_ms(uint32_t milliseconds);
