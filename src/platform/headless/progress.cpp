#include "platform/headless/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

bool enabled = false;
uint32_t expected = 0;
std::chrono::steady_clock::time_point started, last_drawn;

void draw(uint32_t done) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    const uint32_t shown = done < expected ? done : expected;
    const int width = 30;
    const int filled = expected > 0 ? static_cast<int>(30.0 * shown / expected) : 0;
    char bar[width + 1];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = '\0';
    const double left = rate > 0 && expected > shown ? (expected - shown) / rate : 0;
    std::fprintf(stderr, "\r[%s] %u/%u frames  %.0f fps  %.1f s left \x1b[K", bar, done, expected,
                 rate, left);
}

}  // namespace

bool progress_begin(uint32_t expected_frames) {
    enabled = isatty(STDERR_FILENO) == 1;
    expected = expected_frames;
    started = last_drawn = std::chrono::steady_clock::now();
    return enabled;
}

void progress_frame(uint32_t frames_done) {
    if (!enabled) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_drawn < std::chrono::milliseconds(100)) return;
    last_drawn = now;
    draw(frames_done);
}

// Clears the bar so the show's own lines start on a clean line.
void progress_end() {
    if (enabled) std::fputs("\r\x1b[K", stderr);
    enabled = false;
}
