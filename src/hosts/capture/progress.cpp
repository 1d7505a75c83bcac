#include "hosts/capture/progress.h"

#include <chrono>
#include <cstdio>

#include "diagnostics/error_log.h"
#include "os/std_streams.h"

namespace {

bool enabled = false;
uint32_t expected = 0;
std::chrono::steady_clock::time_point started, last_drawn;
// The cursor stands on the bar's line; and the show's error count when the bar was drawn. The
// show writes to standard error only through its log, and every text it writes there begins with
// a line break and ends without one: so a count that moved means the bar's line is the show's now.
bool on_bar_line = false;
int32_t errors_at_draw = 0;

void draw(uint32_t done) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    const uint32_t shown = done < expected ? done : expected;
    constexpr int kWidth = 30;
    const int filled =
        expected > 0 ? static_cast<int>(kWidth * static_cast<double>(shown) / expected) : 0;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    const double left = rate > 0 && expected > shown ? (expected - shown) / rate : 0;
    // Back to the start of the bar's own line, or onto a fresh line below the show's text.
    const char* start = on_bar_line && errors_at_draw == error_count ? "\r"
                        : error_count > 0                            ? "\n"
                                                                     : "";
    std::fprintf(stderr, "%s[%s] %u/%u frames  %.0f fps  %.1f s left \x1b[K", start, bar, done,
                 expected, rate, left);
    on_bar_line = true;
    errors_at_draw = error_count;
}

}  // namespace

bool progress_begin(uint32_t expected_frames) {
    enabled = std_error_is_terminal();
    expected = expected_frames;
    started = last_drawn = std::chrono::steady_clock::now();
    on_bar_line = false;
    return enabled;
}

void progress_frame(uint32_t frames_done) {
    if (!enabled) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_drawn < std::chrono::milliseconds(100)) return;
    last_drawn = now;
    draw(frames_done);
}

void progress_end() {
    if (enabled && on_bar_line && errors_at_draw == error_count) std::fputs("\r\x1b[K", stderr);
    enabled = false;
    on_bar_line = false;
}
