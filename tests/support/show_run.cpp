#include "support/show_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "driver/demo.h"
#include "driver/random.h"
#include "driver/show.h"
#include "graphics/video.h"
#include "platform/headless/capture.h"
#include "platform/headless/key_script.h"
#include "support/capture_run.h"
#include "support/temp_dir.h"

namespace {

int record_fd = -1;
std::vector<uint32_t> wanted;
uint32_t presented = 0;

bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool read_all(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void record(const uint8_t* rgb, int32_t width, int32_t height) {
    PresentRecord r{};
    r.frame_counter = frame_counter;
    r.feedback_on = feedback_on;
    r.invert_on = invert_on;
    r.blur_on = blur_on;
    r.plasma_on = plasma_on;
    r.landscape_on = landscape_on;
    r.radial_blur_on = radial_blur_on;
    r.depth16_on = depth16_on;
    r.bits_per_pixel = video_mode.mode_info.bits_per_pixel;
    r.rand_state = rand_state;
    r.hash = width == 320 && height == 240 ? frame_hash(rgb) : 0;
    const uint8_t has_pixels =
        std::find(wanted.begin(), wanted.end(), presented) != wanted.end() ? 1 : 0;
    write_all(record_fd, &r, sizeof r);
    write_all(record_fd, &has_pixels, 1);
    if (has_pixels) write_all(record_fd, rgb, 320 * 240 * 3);
    ++presented;
}

}  // namespace

ShowRun run_show(const std::string& script, const std::vector<uint32_t>& keep_frames) {
    ShowRun run{false, {}, {}, {}};
    TempDir dir;
    std::filesystem::create_directory_symlink(DEMO_DATA_DIR, "DATA");
    int fds[2];
    if (pipe(fds) != 0) return run;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The show's console output is not what these tests look at.
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(3);
        static std::vector<KeyEvent> events(script.size() / 2 + 1);
        uint32_t count = 0;
        char error[160];
        if (!parse_key_script(script.data(), script.size(), events.data(),
                              static_cast<uint32_t>(events.size()), &count, error, sizeof error))
            _exit(4);
        record_fd = fds[1];
        wanted = keep_frames;
        capture_settings.events = events.data();
        capture_settings.event_count = count;
        capture_settings.frame_sink = record;
        demo_main();
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    for (;;) {
        PresentRecord r;
        uint8_t has_pixels = 0;
        if (!read_all(fds[0], &r, sizeof r) || !read_all(fds[0], &has_pixels, 1)) break;
        run.presents.push_back(r);
        if (has_pixels) {
            std::vector<uint8_t> frame(320 * 240 * 3);
            if (!read_all(fds[0], frame.data(), frame.size())) break;
            run.frames.push_back(std::move(frame));
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.log = read_text_file("Error.log");
    return run;
}

int64_t rand_calls_between(uint32_t a, uint32_t b, int64_t limit) {
    uint32_t state = a;
    for (int64_t n = 0; n <= limit; ++n) {
        if (state == b) return n;
        state = state * 1103515245u + 12345u;
    }
    return -1;
}
