// The time of day from the local clock.
#include <windows.h>

#include "platform/clock.h"

ClockTime clock_time_of_day() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return ClockTime{static_cast<uint8_t>(now.wHour), static_cast<uint8_t>(now.wMinute),
                     static_cast<uint8_t>(now.wSecond),
                     static_cast<uint8_t>(now.wMilliseconds / 10)};
}
