#include "diagnostics/frame_rate.h"

#include <cstdio>

#include "diagnostics/error_log.h"
#include "platform/clock.h"

static constexpr int32_t kHundredthsPerDay = 8640000;

static TimeStamp now() {
    const ClockTime t = clock_time_of_day();
    return TimeStamp{t.hour, t.minute, t.second, t.hundredths};
}

static int32_t hundredths_of_day(const TimeStamp& t) {
    return t.minute * 6000 + t.hour * 360000 + t.second * 100 + t.hundredths;
}

void stats_start() {
    measured_frames = 0.0f;
    start_stamp = now();
}

void stats_count_frame() {
    measured_frames = measured_frames + 1.0f;
}

void stats_stop() {
    end_stamp = now();
}

void stats_report() {
    elapsed_hundredths = hundredths_of_day(end_stamp) - hundredths_of_day(start_stamp);
    // A run that passes midnight has lost a day on the clock; give it back.
    if (elapsed_hundredths < 0) elapsed_hundredths += kHundredthsPerDay;
    // Start and end within one clock step: no measurable time, so no rate.
    frame_rate = elapsed_hundredths == 0
                     ? 0.0f
                     : static_cast<float>(static_cast<double>(measured_frames) /
                                          static_cast<double>(elapsed_hundredths));
    char line[128];
    std::snprintf(line, sizeof line, " %f Frames pro second ( %.0f Frames ) ",
                  static_cast<double>(frame_rate) * 100.0, static_cast<double>(measured_frames));
    log_message(line, 1);
}
