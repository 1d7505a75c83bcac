// The time of day from the host's local clock.
#include <ctime>

#include "platform/clock.h"

ClockTime clock_time_of_day() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    return ClockTime{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                     static_cast<uint8_t>(local.tm_sec),
                     static_cast<uint8_t>(now.tv_nsec / 10000000)};
}
