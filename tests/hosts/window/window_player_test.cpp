// The player in the window, end to end: three on a virtual X display (Xvfb), driven by xdotool
// as a viewer would drive it, and what it showed compared with three-capture's frames for the key
// script it recorded. Skipped where Xvfb or xdotool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit/display/frame_hash.h"
#include "support/capture_run.h"
#include "support/fat_disk.h"
#include "support/png_reader.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "three_version.h"

extern char** environ;

namespace {

constexpr std::size_t kFrameBytes = 320 * 240 * 3;

bool have(const char* program) {
    const std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// One Xvfb for the whole program, on the first free display it finds; it goes when the program
// does (also when it dies: the server gets SIGTERM then), and removes its own lock and socket.
class VirtualDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        if (!have("Xvfb") || !have("xdotool")) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            // No auto-repeat (-r): a key the driver holds stays one press, however long a busy
            // machine makes the hold, and no repeat pair is taken for a release.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-r",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[16] = {};
        std::size_t got = 0;
        while (got + 1 < sizeof number) {
            const ssize_t n = read(fds[0], number + got, sizeof number - 1 - got);
            if (n <= 0 || number[got + static_cast<std::size_t>(n) - 1] == '\n') {
                if (n > 0) got += static_cast<std::size_t>(n);
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        close(fds[0]);
        if (got > 1) display_ = std::string(":") + std::string(number, got - 1);
    }
    void TearDown() override {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    static const std::string& display() { return display_; }

private:
    pid_t pid_ = -1;
    static inline std::string display_;
};

const ::testing::Environment* const display_environment =
    ::testing::AddGlobalTestEnvironment(new VirtualDisplay);

// What the shell functions the drivers use do: start three (with its options) in the folder and
// wait for its window, press keys, hold one, and wait for three to end (killing it after
// `deadline` seconds). A screenshot key waits for its file (at most 30 s), so that a busy machine
// that draws slowly gets every screenshot asked for. Trouble goes into driver-errors.txt; three's
// exit status into status.txt.
const char* kDriverPrelude = R"sh(
set -u
start() {
    "$THREE" "$@" > out.txt 2> err.txt &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^three$' | head -n 1)
    if [ -z "$window" ]; then
        echo "no window within 30 s" >> driver-errors.txt
        return 1
    fi
    # A window just mapped may not take the focus yet (BadMatch): try again for a while.
    tries=50
    until xdotool windowfocus --sync "$window" 2> /dev/null; do
        tries=$((tries - 1))
        if [ "$tries" -le 0 ]; then
            echo "could not focus the window" >> driver-errors.txt
            break
        fi
        sleep 0.1
    done
    sleep 0.2
}
shots() {
    ls screenshots 2> /dev/null | wc -l
}
# The frame of the newest screenshot.
newest() {
    ls screenshots | sed -n 's/^three-\([0-9]*\)-frame-\([0-9]*\)\.png$/\1 \2/p' | sort -n |
        tail -n 1 | cut -d ' ' -f 2
}
# The frame on screen, by a screenshot of it.
frame_now() {
    keys ctrl+F5
    newest
}
# Screenshots until one is of a frame before `1` (or after it, with `2` "after"), at most 150.
until_frame() {
    tries=150
    while [ "$tries" -gt 0 ]; do
        frame=$(frame_now)
        if [ "${2:-before}" = after ]; then [ "$frame" -gt "$1" ] && return 0; fi
        if [ "${2:-before}" = before ]; then [ "$frame" -lt "$1" ] && return 0; fi
        tries=$((tries - 1))
    done
    echo "no screenshot of a frame ${2:-before} $1" >> driver-errors.txt
}
# Holds a key down while at least `2` frames are shown (a busy machine draws them slowly).
hold_frames() {
    xdotool keydown "$1"
    from=$(frame_now)
    tries=100
    while [ "$(frame_now)" -lt "$((from + $2))" ] && [ "$tries" -gt 0 ]; do
        tries=$((tries - 1))
    done
    [ "$tries" -gt 0 ] || echo "$2 frames did not come while $1 was held" >> driver-errors.txt
    xdotool keyup "$1"
    sleep 0.1
}
# Until the music is heard: the disk audio driver's file holds more than silence (at most 60 s).
music_heard() {
    tries=600
    while [ "$tries" -gt 0 ]; do
        size=$(stat -c %s audio.raw 2> /dev/null || echo 0)
        [ "$size" -gt 0 ] && ! cmp -s -n "$size" audio.raw /dev/zero && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    echo "no music within 60 s" >> driver-errors.txt
}
# Until there are more screenshots than `1`.
wait_shot() {
    tries=300
    while [ "$(shots)" -le "$1" ] && [ "$tries" -gt 0 ]; do
        sleep 0.1
        tries=$((tries - 1))
    done
    [ "$tries" -gt 0 ] || echo "no screenshot within 30 s" >> driver-errors.txt
}
keys() {
    for combo in "$@"; do
        before=$(shots)
        xdotool key "$combo" || echo "xdotool could not press $combo" >> driver-errors.txt
        [ "$combo" != ctrl+F5 ] || wait_shot "$before"
        sleep 0.15
    done
}
# The keys at once, as a busy machine's window receives them between two frames, the last a
# screenshot.
piled() {
    before=$(shots)
    xdotool key --delay 0 "$@" || echo "xdotool could not press $*" >> driver-errors.txt
    wait_shot "$before"
    sleep 0.15
}
hold() {
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
    sleep 0.1
}
finish() {
    tries=$((${1:-30} * 10))
    while kill -0 "$pid" 2> /dev/null && [ "$tries" -gt 0 ]; do
        sleep 0.1
        tries=$((tries - 1))
    done
    if kill -0 "$pid" 2> /dev/null; then
        echo "three did not end in time" >> driver-errors.txt
        kill "$pid"
    fi
    wait "$pid"
    echo $? > status.txt
}
)sh";

struct WindowRun {
    int status = -1;
    std::string out, err, errors;
};

// Runs a driver script in the folder `dir` on the virtual display. The folder is also the home
// and the place of every cache and setting the libraries under SDL might keep.
WindowRun drive(const TempDir& dir, const std::string& body, const std::string& environment = "") {
    write_text_file(dir.file("driver.sh"), std::string(kDriverPrelude) + body);
    const std::string command =
        "cd '" + dir.path() + "' && env DISPLAY='" + VirtualDisplay::display() + "' THREE='" +
        THREE_WINDOW_PATH + "' HOME='" + dir.path() + "' XDG_CACHE_HOME='" + dir.path() +
        "/.cache' XDG_CONFIG_HOME='" + dir.path() + "/.config' MESA_SHADER_CACHE_DISABLE=true " +
        environment + " sh driver.sh > driver-out.txt 2>&1";
    std::system(command.c_str());
    WindowRun run;
    const std::string status = read_text_file(dir.file("status.txt"));
    run.status = status.empty() ? -1 : std::atoi(status.c_str());
    run.out = read_text_file(dir.file("out.txt"));
    run.err = read_text_file(dir.file("err.txt"));
    run.errors = read_text_file(dir.file("driver-errors.txt"));
    return run;
}

struct Shot {
    uint32_t number;  // the screenshot's own
    uint32_t frame;   // the frame it shows, frames counted as key scripts count them
    std::vector<uint8_t> rgb;
};

// The screenshots in the folder's screenshots/, in the order they were taken.
std::vector<Shot> screenshots(const TempDir& dir) {
    std::vector<Shot> shots;
    const std::string folder = dir.file("screenshots");
    if (!std::filesystem::is_directory(folder)) return shots;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        Shot shot{};
        if (std::sscanf(entry.path().filename().c_str(), "three-%u-frame-%u.png", &shot.number,
                        &shot.frame) != 2)
            continue;
        PngImage image;
        std::string why;
        EXPECT_TRUE(read_png_rgb(read_bytes(entry.path()), &image, &why))
            << entry.path() << ": " << why;
        EXPECT_EQ(image.width, 320);
        EXPECT_EQ(image.height, 240);
        shot.rgb = image.rgb;
        shots.push_back(shot);
    }
    std::sort(shots.begin(), shots.end(),
              [](const Shot& a, const Shot& b) { return a.number < b.number; });
    return shots;
}

// Whether the screenshot is frame `frame` (counted from 1) of the capture.
bool same_frame(const Shot& shot, const CaptureRun& capture, uint32_t frame) {
    return frame >= 1 && frame <= capture.frames() && shot.rgb.size() == kFrameBytes &&
           std::equal(shot.rgb.begin(), shot.rgb.end(), capture.frame(frame - 1));
}

// A 320 x 240 frame three times enlarged, as the window opened at its default size shows it.
std::vector<uint8_t> as_the_window_shows(const uint8_t* rgb) {
    constexpr int kWidth = 960, kHeight = 720;
    std::vector<uint8_t> scaled(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                scaled[(static_cast<std::size_t>(y) * kWidth + x) * 3 + c] =
                    rgb[(static_cast<std::size_t>(y / 3) * 320 + x / 3) * 3 + c];
    return scaled;
}

// three-capture's frames for a key script, with the generated DATA.
CaptureRun capture_of(const std::string& script) {
    return run_capture(script, true, "ln -s '" THREE_DATA_DIR "' DATA");
}

// The record without its comment lines.
std::string events_of(const std::string& script) {
    std::string events;
    std::size_t at = 0;
    while (at < script.size()) {
        std::size_t end = script.find('\n', at);
        if (end == std::string::npos) end = script.size();
        if (script[at] != '#') events += script.substr(at, end - at + 1);
        at = end + 1;
    }
    return events;
}

class WindowPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        if (VirtualDisplay::display().empty()) GTEST_SKIP() << "no Xvfb or xdotool";
        std::filesystem::create_directory_symlink(THREE_DATA_DIR, dir.file("DATA"));
    }
    // The run went as the driver meant it: it found and drove the window, three ended of itself.
    void expect_clean(const WindowRun& run) {
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.status, 0) << run.err;
    }
    TempDir dir{false};
};

// Paused, the frames stand still and so does the music; it goes on from there when the show
// does. The music comes out of SDL's disk driver, which writes what it plays to a file.
TEST_F(WindowPlayer, PauseStopsTheFramesAndTheMusic) {
    const WindowRun run = drive(dir, R"(
start --fps 20
sleep 1.5
music_heard
keys alt+Pause ctrl+F5
stat -c %s audio.raw > paused-at.txt
sleep 1.5
stat -c %s audio.raw > still-at.txt
keys ctrl+F5 alt+Pause
sleep 1
keys ctrl+F5
hold Escape 0.3
finish
)",
                                "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw");
    expect_clean(run);
    const std::vector<Shot> shots = screenshots(dir);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].frame, shots[1].frame) << "frames went on while paused";
    EXPECT_EQ(shots[0].rgb, shots[1].rgb);
    EXPECT_GT(shots[2].frame, shots[1].frame) << "the show did not go on";
    // At 20 frames a second, 1.5 s is about 30 frames (60 would have made it 90).
    EXPECT_LT(shots[0].frame, 60u);

    const std::vector<uint8_t> audio = read_bytes(dir.file("audio.raw"));
    const std::size_t paused_at = std::stoul(read_text_file(dir.file("paused-at.txt")));
    const std::size_t still_at = std::stoul(read_text_file(dir.file("still-at.txt")));
    const std::size_t second = 48000 * 4;
    ASSERT_GT(still_at, paused_at + second) << "the audio output stopped";
    ASSERT_GT(audio.size(), still_at + second / 2);
    const auto sound = [&](std::size_t from, std::size_t to) {
        return std::any_of(audio.begin() + static_cast<std::ptrdiff_t>(from),
                           audio.begin() + static_cast<std::ptrdiff_t>(to),
                           [](uint8_t b) { return b != 0; });
    };
    EXPECT_TRUE(sound(0, paused_at)) << "no music before the pause";
    // The output runs a little ahead of what was written when the pause came.
    EXPECT_FALSE(sound(paused_at + second / 4, still_at)) << "music while paused";
    EXPECT_TRUE(sound(still_at + second / 4, audio.size())) << "no music after the pause";
}

// Steps forward and back land on the frames of a straight run with the keys recorded, pressed
// one by one or piled up before a frame is drawn (as on a busy machine); a key pressed in a frame
// that a step back leaves is cut from the record (and so is what it did).
TEST_F(WindowPlayer, StepsLandOnTheFramesOfAStraightRun) {
    const WindowRun run = drive(dir, R"(
start --record rec.txt --taps
sleep 0.8
hold n 0.1
sleep 0.5
keys alt+Pause ctrl+F5
piled ctrl+Right ctrl+Right ctrl+F5
hold v 0.1
keys ctrl+Right ctrl+F5
piled ctrl+Left ctrl+Left ctrl+Left ctrl+F5
keys ctrl+Left ctrl+F5 alt+Pause
sleep 0.5
hold Escape 0.3
finish
)");
    expect_clean(run);
    const std::vector<Shot> shots = screenshots(dir);
    ASSERT_EQ(shots.size(), 5u);
    const uint32_t f = shots[0].frame;
    const uint32_t expected[] = {f, f + 2, f + 3, f, f - 1};
    for (std::size_t i = 0; i < shots.size(); ++i) EXPECT_EQ(shots[i].frame, expected[i]) << i;

    const std::string record = read_text_file(dir.file("rec.txt"));
    EXPECT_NE(record.find(" press n\n"), std::string::npos) << record;
    EXPECT_EQ(record.find(" press v\n"), std::string::npos) << "the cut frames' keys stayed";
    // The Ctrl and Alt of the host keys stay out of it: the show never reads them.
    const std::string events = events_of(record);
    for (std::size_t at = 0; at < events.size();) {
        const std::size_t end = events.find('\n', at);
        const std::string line = events.substr(at, end - at);
        const std::string key = line.substr(line.rfind(' ') + 1);
        EXPECT_TRUE(key == "n" || key == "esc") << line;
        at = end + 1;
    }
    const CaptureRun capture = capture_of(record);
    ASSERT_EQ(capture.status, 0) << capture.err;
    for (const std::size_t i : {0u, 1u, 3u, 4u})
        EXPECT_TRUE(same_frame(shots[i], capture, shots[i].frame)) << "screenshot " << i;
    EXPECT_EQ(shots[0].rgb, shots[3].rgb);
    // The frame after V was pressed is not the recorded run's: V was taken back.
    EXPECT_FALSE(same_frame(shots[2], capture, shots[2].frame));
}

// Ctrl+Shift+Left held plays the show backwards, every frame a straight run's; let go, it goes on
// forward from the frame on screen. Its Left alone keeps it going (the screenshots' Ctrl+F5 has
// exactly Ctrl). The driver takes screenshots until the frames have gone back (and then forward)
// far enough, however slowly a busy machine draws them.
TEST_F(WindowPlayer, BackwardsPlayShowsTheFramesOfAStraightRun) {
    const WindowRun run = drive(dir, R"(
start --record rec.txt
until_frame 40 after
first=$(newest)
shots > first.txt
xdotool keydown ctrl+shift+Left
xdotool keyup shift ctrl
until_frame $((first - 5))
until_frame $(($(newest) - 5))
xdotool keyup Left
let_go=$(frame_now)
shots > let-go.txt
until_frame "$let_go" after
sleep 0.3
hold Escape 0.3
finish
)");
    expect_clean(run);
    const std::vector<Shot> shots = screenshots(dir);
    // The screenshots up to the first frame past 40, then those while held, then the let-go one.
    const std::size_t first = std::stoul(read_text_file(dir.file("first.txt")));
    const std::size_t let_go = std::stoul(read_text_file(dir.file("let-go.txt")));
    ASSERT_GE(first, 1u);
    ASSERT_GE(let_go, first + 2);
    ASSERT_GT(shots.size(), let_go);
    // Backwards while held: from the first screenshot after the press (the show may have gone on
    // forward a little before the press came), each one at or before the one before it, and the
    // frames gone back more than five twice over.
    for (std::size_t i = first + 1; i < let_go; ++i)
        EXPECT_LE(shots[i].frame, shots[i - 1].frame) << "screenshot " << i << " while held";
    EXPECT_LT(shots[let_go - 1].frame + 10, shots[first - 1].frame) << "backwards while held";
    EXPECT_GT(shots.back().frame, shots[let_go - 1].frame) << "forward again once let go";
    // The show received nothing but the closing Escape, pressed after every screenshot: each is
    // the keyless run's (the Escape may land below the frames the way back passed, on a slow
    // machine, so the record's own capture need not reach them).
    const std::string record = events_of(read_text_file(dir.file("rec.txt")));
    EXPECT_EQ(record.find('\n'), record.rfind('\n')) << record;
    EXPECT_NE(record.find(" press esc\n"), std::string::npos) << record;
    const CaptureRun capture = capture_of("# no keys\n");
    ASSERT_EQ(capture.status, 0) << capture.err;
    for (const Shot& shot : shots)
        EXPECT_TRUE(same_frame(shot, capture, shot.frame))
            << "screenshot " << shot.number << ", frame " << shot.frame;
}

// Ctrl+Home starts again from the first frame, running or paused, and the record with it.
TEST_F(WindowPlayer, FirstFrameAgain) {
    const WindowRun run = drive(dir, R"(
start --record rec.txt
sleep 1
hold m 0.2
keys ctrl+Home
until_frame 10 after
keys alt+Pause ctrl+F5 ctrl+Home ctrl+F5 alt+Pause
sleep 1.5
hold Escape 0.3
finish
)");
    expect_clean(run);
    // Screenshots until the restarted run is past frame 10, then the paused one and frame 1.
    const std::vector<Shot> shots = screenshots(dir);
    ASSERT_GE(shots.size(), 3u);
    EXPECT_GT(shots[shots.size() - 2].frame, 10u) << "the restart did not run on";
    EXPECT_EQ(shots.back().frame, 1u);
    const std::string record = read_text_file(dir.file("rec.txt"));
    EXPECT_EQ(record.find(" m\n"), std::string::npos) << "the keys before the restart stayed";
    const CaptureRun capture = capture_of(record);
    ASSERT_EQ(capture.status, 0) << capture.err;
    for (const Shot& shot : shots)
        EXPECT_TRUE(same_frame(shot, capture, shot.frame)) << shot.number;
}

// The test that matters most: a run recorded from key presses, paused for a screenshot, and
// replayed by three-capture, which shows that very frame; replayed in the window, the recorded
// keys give the same run, whatever the keyboard does meanwhile.
TEST_F(WindowPlayer, RecordedRunReplaysInTheCaptureAndInTheWindow) {
    const WindowRun recorded = drive(dir, R"(
start --record rec.txt
sleep 0.7
hold v 0.15
sleep 0.3
hold 1 0.4
hold r 0.1
sleep 0.3
hold n 0.1
sleep 0.2
keys alt+Pause ctrl+F5 alt+Pause
sleep 0.4
hold Escape 0.3
finish
)");
    expect_clean(recorded);
    const std::vector<Shot> shots = screenshots(dir);
    ASSERT_EQ(shots.size(), 1u);
    const std::string record = read_text_file(dir.file("rec.txt"));
    const CaptureRun capture = capture_of(record);
    ASSERT_EQ(capture.status, 0) << capture.err;
    EXPECT_TRUE(same_frame(shots[0], capture, shots[0].frame)) << "frame " << shots[0].frame;
    std::vector<uint32_t> found;
    for (uint32_t frame = 1; frame <= capture.frames(); ++frame)
        if (same_frame(shots[0], capture, frame)) found.push_back(frame);
    EXPECT_NE(std::find(found.begin(), found.end(), shots[0].frame), found.end());
    // The show ended at the recorded Escape, after the screenshot's frame.
    EXPECT_GT(capture.frames(), shots[0].frame);
    EXPECT_LT(capture.frames(), 600u);

    std::filesystem::remove_all(dir.file("screenshots"));
    const WindowRun replayed = drive(dir, R"(
start --keys rec.txt --record again.txt
sleep 0.5
hold c 0.3
keys alt+Pause ctrl+F5 alt+Pause
finish
)");
    expect_clean(replayed);
    EXPECT_EQ(events_of(read_text_file(dir.file("again.txt"))), events_of(record));
    const std::vector<Shot> replay_shots = screenshots(dir);
    ASSERT_EQ(replay_shots.size(), 1u);
    EXPECT_TRUE(same_frame(replay_shots[0], capture, replay_shots[0].frame))
        << "frame " << replay_shots[0].frame;
}

// A record that cannot be written as the run goes on (the disk is full) is told on standard error
// and in the window, the file keeps the last whole record, and the run ends with status 1.
TEST_F(WindowPlayer, ARecordOnAFullDiskIsToldAndTheRunFails) {
    const SmallDisk disk(dir.file("disk"), 64);
    if (!disk.made()) GTEST_SKIP() << "no small file system to fill (needs root and mount)";
    const WindowRun run = drive(dir, R"(
start --record disk/rec.txt
sleep 0.3
dd if=/dev/zero of=disk/filler bs=4096 2> /dev/null
hold m 0.1
sleep 1.5
hold Escape 0.3
finish
)");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string line = "three: cannot write the record '" + dir.file("disk/rec.txt") +
                             "': No space left on device\n";
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    const std::string record = read_text_file(dir.file("disk/rec.txt"));
    EXPECT_EQ(record.rfind("# three ", 0), 0u) << record;
    EXPECT_EQ(events_of(record), "") << "the last whole record, from before the disk was full";
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("disk")))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"filler", "rec.txt"})) << "a temporary was left";
}

// The overlay and the help are drawn over the picture in the window, never into the frames:
// screenshots stay the show's frames, and without them the window shows the frame itself.
TEST_F(WindowPlayer, OverlayAndHelpStayOutOfTheFrames) {
    if (!have("ffmpeg")) GTEST_SKIP() << "no ffmpeg to look at the window";
    const WindowRun run = drive(dir, R"(
start
sleep 0.5
keys ctrl+F2 ctrl+F1 alt+Pause ctrl+F5
sleep 2.5
eval $(xdotool getwindowgeometry --shell "$window")
grab() {
    ffmpeg -v error -f x11grab -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" \
        -frames:v 1 -f rawvideo -pix_fmt rgb24 -y "$1" || echo "no grab" >> driver-errors.txt
}
grab with-texts.rgb
echo "$WIDTH $HEIGHT" > size.txt
keys ctrl+F2 ctrl+F1
sleep 0.5
grab without-texts.rgb
keys alt+Pause
hold Escape 0.3
finish
)");
    expect_clean(run);
    const std::vector<Shot> shots = screenshots(dir);
    ASSERT_EQ(shots.size(), 1u);
    const CaptureRun capture = capture_of("");
    ASSERT_EQ(capture.status, 0) << capture.err;
    EXPECT_TRUE(same_frame(shots[0], capture, shots[0].frame)) << "the texts got into the frame";

    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(read_text_file(dir.file("size.txt")).c_str(), "%d %d", &width, &height),
              2);
    ASSERT_EQ(width, 960) << "the window did not open at three times the frame";
    ASSERT_EQ(height, 720);
    const std::vector<uint8_t> scaled = as_the_window_shows(shots[0].rgb.data());
    EXPECT_TRUE(read_bytes(dir.file("without-texts.rgb")) == scaled)
        << "the window does not show the frame as it is";
    EXPECT_FALSE(read_bytes(dir.file("with-texts.rgb")) == scaled) << "no texts over the frame";
}

// Above the display's rate a frame is left out when a later one comes in the same refresh; the
// last frame of the show has none after it, so it must still reach the screen and stay through
// the closing pause. At 120 frames a second on a 60 Hz display that frame is one left out.
TEST_F(WindowPlayer, LastFrameStaysThroughTheClosingPause) {
    if (!have("ffmpeg")) GTEST_SKIP() << "no ffmpeg to look at the window";
    const WindowRun run = drive(dir, R"(
start --fps 120
# A screenshot of the last frame is taken once the show has reached it.
tries=120
while [ "$tries" -gt 0 ] && ! ls screenshots/*-frame-1201.png > /dev/null 2>&1; do
    keys ctrl+F5
    tries=$((tries - 1))
done
keys alt+Pause
sleep 2.5  # the screenshot's message goes; the pause keeps the show where it is
eval $(xdotool getwindowgeometry --shell "$window")
ffmpeg -v error -f x11grab -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 -y window.rgb || echo "no grab" >> driver-errors.txt
keys alt+Pause
finish
)");
    expect_clean(run);
    const CaptureRun capture = capture_of("");
    ASSERT_EQ(capture.status, 0) << capture.err;
    ASSERT_EQ(capture.frames(), 1201u);
    const std::vector<Shot> shots = screenshots(dir);
    ASSERT_FALSE(shots.empty());
    ASSERT_EQ(shots.back().frame, 1201u) << "the show never reached its last frame";
    EXPECT_TRUE(read_bytes(dir.file("window.rgb")) == as_the_window_shows(capture.frame(1200)))
        << "the window does not show the show's last frame in its closing pause";
}

// Ctrl+F3 switches taps on and off while the show runs: a held key reaches the show for one
// frame with taps on, for as long as it is held with them off.
TEST_F(WindowPlayer, TapsSwitchWhileRunning) {
    const WindowRun run = drive(dir, R"(
start --record rec.txt
sleep 0.5
keys ctrl+F3
hold s 0.3
keys ctrl+F3
hold_frames p 8
hold Escape 0.3
finish
)");
    expect_clean(run);
    std::map<std::string, std::vector<uint32_t>> frames;  // "press s" -> its frames
    const std::string record = read_text_file(dir.file("rec.txt"));
    std::size_t at = 0;
    while (at < record.size()) {
        const std::size_t end = record.find('\n', at);
        const std::string line = record.substr(at, end - at);
        at = end + 1;
        unsigned frame = 0;
        char action[16], key[16];
        if (line[0] != '#' && std::sscanf(line.c_str(), "%u %15s %15s", &frame, action, key) == 3)
            frames[std::string(action) + " " + key].push_back(frame);
    }
    ASSERT_EQ(frames["press s"].size(), 1u) << record;
    ASSERT_EQ(frames["release s"].size(), 1u) << record;
    EXPECT_EQ(frames["release s"][0], frames["press s"][0] + 1) << record;
    ASSERT_EQ(frames["press p"].size(), 1u) << record;
    ASSERT_EQ(frames["release p"].size(), 1u) << record;
    EXPECT_GT(frames["release p"][0], frames["press p"][0] + 5) << record;
}

// The command line: what ends at once, and the show's files wherever it runs.
TEST(WindowCommandLine, HelpVersionAndMistakes) {
    const TempDir dir(false);
    struct Case {
        const char* arguments;
        int status;
        const char* out_start;  // standard output starts so ("" for nothing at all)
        const char* err;        // standard error is this one line ("" for nothing)
    };
    const std::string version = std::string("three ") + THREE_VERSION + "\n";
    const std::string same_file_line = "three: --keys '" + dir.file("good.txt") +
                                       "' and --record '" + dir.file("./good.txt") +
                                       "' are one file\n";
    const std::string folder_line = "three: cannot write '" + dir.file(".") + "': Is a directory\n";
    const std::string log_line = "three: --record '" + dir.file("Error.log") +
                                 "' and the show's log 'Error.log' are one file\n";
    const std::string no_data_line =
        "three: --data '" + dir.file(".") + "': holds no DATA folder\n";
    const Case cases[] = {
        {"--help", 0, "usage: three [--fps N|display]", ""},
        {"-h", 0, "usage: three [--fps N|display]", ""},
        {"--version", 0, version.c_str(), ""},
        {"--bogus", 2, "", "three: unknown option '--bogus' (see --help)\n"},
        {"--fps", 2, "", "three: option '--fps' needs a value\n"},
        {"--fps 0", 2, "", "three: --fps takes a whole number from 1 to 1000, or display\n"},
        {"--fps 1001", 2, "", "three: --fps takes a whole number from 1 to 1000, or display\n"},
        {"--fps=-5", 2, "", "three: --fps takes a whole number from 1 to 1000, or display\n"},
        {"--fps 30x", 2, "", "three: --fps takes a whole number from 1 to 1000, or display\n"},
        {"show", 2, "", "three: unexpected argument 'show' (see --help)\n"},
        {"--keys missing.txt", 2, "",
         "three: cannot read key script 'missing.txt': No such file or directory\n"},
        {"--keys bad.txt", 2, "", "three: bad.txt: line 2: expected 'press' or 'release'\n"},
        {"--keys good.txt --record ./good.txt", 2, "", same_file_line.c_str()},
        {"--record .", 2, "", folder_line.c_str()},
        {"--record Error.log", 2, "", log_line.c_str()},
        {"--data .", 2, "", no_data_line.c_str()},
    };
    write_text_file(dir.file("bad.txt"), "1 press m\n2 push m\n");
    write_text_file(dir.file("good.txt"), "1 press m\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string command = "cd '" + dir.path() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY '" + THREE_WINDOW_PATH +
                                    "' " + c.arguments + " > out.txt 2> err.txt < /dev/null";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
        const std::string out = read_text_file(dir.file("out.txt"));
        EXPECT_EQ(out.rfind(c.out_start, 0), 0u) << out;
        if (c.out_start[0] == '\0') {
            EXPECT_EQ(out, "");
        }
        EXPECT_EQ(read_text_file(dir.file("err.txt")), c.err);
        EXPECT_FALSE(std::filesystem::exists(dir.file("Error.log"))) << "the show started";
    }
    // The help names every option.
    const std::string help_command =
        "'" + std::string(THREE_WINDOW_PATH) + "' --help > '" + dir.file("help.txt") + "'";
    ASSERT_EQ(std::system(help_command.c_str()), 0);
    const std::string help = read_text_file(dir.file("help.txt"));
    for (const char* option :
         {"--fps", "--keys", "--record", "--taps", "--data", "--desktop", "--help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

// Without a display (a quick run: nothing is shown, only the 2-second pause takes time): the
// program's own line first, then the show as without a display adapter; --data names the folder
// the show reads, --desktop the folder it writes its log into, and a record that cannot be
// written stops everything before the show.
TEST(WindowCommandLine, DataDesktopAndRecordWithoutADisplay) {
    const TempDir dir(false);
    std::filesystem::create_directories(dir.file("elsewhere"));
    std::filesystem::create_directory_symlink(THREE_DATA_DIR, dir.file("elsewhere/DATA"));
    std::filesystem::create_directories(dir.file("home"));
    const auto run = [&](const std::string& arguments, const std::string& environment) {
        const std::string command = "cd '" + dir.path() + "/home' && env -u DISPLAY -u " +
                                    "WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy HOME='" + dir.path() +
                                    "/home' " + environment + " '" + THREE_WINDOW_PATH + "' " +
                                    arguments + " > ../out.txt 2> ../err.txt < /dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    EXPECT_EQ(run("--data ../elsewhere --record ../rec.txt", "XDG_STATE_HOME="), 0);
    std::string err = read_text_file(dir.file("err.txt"));
    EXPECT_EQ(err.rfind("three: no display found (", 0), 0u) << err;
    EXPECT_EQ(err.find("FILE ERROR"), std::string::npos) << "--data was not read: " << err;
    EXPECT_NE(read_text_file(dir.file("home/Error.log")).find("VESA ERROR"), std::string::npos);
    EXPECT_EQ(read_text_file(dir.file("rec.txt")).rfind("# three ", 0), 0u);

    std::filesystem::create_directories(dir.file("empty/DATA"));
    EXPECT_EQ(run("--data ../empty --desktop", "XDG_STATE_HOME='" + dir.path() + "/state'"), 0);
    err = read_text_file(dir.file("err.txt"));
    EXPECT_NE(err.find("FILE ERROR"), std::string::npos) << "an empty DATA gave no errors";
    EXPECT_NE(read_text_file(dir.file("state/three/Error.log")).find("FILE ERROR"),
              std::string::npos);

    std::filesystem::remove(dir.file("home/Error.log"));
    EXPECT_EQ(run("--record ../missing/rec.txt", ""), 1);
    EXPECT_EQ(read_text_file(dir.file("err.txt")).rfind("three: cannot write the record", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("home/Error.log"))) << "the show started";

    // A --data folder that is missing or holds no DATA would give a show without pictures, and an
    // empty name (an unset variable) is no folder, not the current one with its DATA.
    std::filesystem::create_directories(dir.file("no-data"));
    std::filesystem::create_directory_symlink(THREE_DATA_DIR, dir.file("home/DATA"));
    for (const char* data : {"../nowhere", "../no-data", "''"}) {
        SCOPED_TRACE(data);
        EXPECT_EQ(run(std::string("--data ") + data, ""), 2);
        const std::string line = read_text_file(dir.file("err.txt"));
        EXPECT_EQ(line.rfind("three: --data '", 0), 0u) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        EXPECT_FALSE(std::filesystem::exists(dir.file("home/Error.log"))) << "the show started";
    }
}

// Whatever --record names, nothing of the user's is replaced: a device stays a device and a named
// pipe a pipe, each given the record once, at the end; a symbolic link stays a link and the file
// it points to holds the record; a folder or a socket is refused before the show. A stop signal
// leaves the record as last written and no temporary.
TEST(WindowCommandLine, RecordOntoADeviceAPipeALinkOrAFolder) {
    const TempDir dir(false);
    std::filesystem::create_directory_symlink(THREE_DATA_DIR, dir.file("DATA"));
    write_text_file(dir.file("keys.txt"), "5 press esc\n");
    // With `then`, three runs in the background (as $!) and `then` is the rest of the line.
    const auto run = [&](const std::string& record, const std::string& then = "") {
        const std::string command = "cd '" + dir.path() + "' && " + (then.empty() ? "" : "(exec ") +
                                    "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '" +
                                    THREE_WINDOW_PATH + "' --keys keys.txt --record '" + record +
                                    "' > out.txt 2> err.txt < /dev/null" +
                                    (then.empty() ? "" : ") & " + then);
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string header = "# three ";

    // A device made here (as root), or else /dev/null, which only root could replace.
    std::string device = "/dev/null";
    if (geteuid() == 0) {
        device = dir.file("null-device");
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0)
            << "cannot make a device";
    }
    ASSERT_TRUE(device == "/dev/null" || device.rfind(dir.path() + "/", 0) == 0);
    EXPECT_EQ(run(device), 0) << read_text_file(dir.file("err.txt"));
    EXPECT_TRUE(std::filesystem::is_character_file(device)) << "the device was replaced";

    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string heard;
    std::thread reader([&] { heard = read_text_file(fifo); });
    EXPECT_EQ(run(fifo), 0) << read_text_file(dir.file("err.txt"));
    reader.join();
    EXPECT_EQ(heard.rfind(header, 0), 0u) << heard;
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << "the pipe was replaced";

    write_text_file(dir.file("target.txt"), "earlier");
    std::filesystem::create_symlink("target.txt", dir.file("link"));
    EXPECT_EQ(run(dir.file("link")), 0) << read_text_file(dir.file("err.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
    EXPECT_EQ(read_text_file(dir.file("target.txt")).rfind(header, 0), 0u);

    std::filesystem::create_directory(dir.file("folder"));
    std::filesystem::remove(dir.file("Error.log"));
    EXPECT_EQ(run(dir.file("folder")), 2);
    EXPECT_EQ(read_text_file(dir.file("err.txt")),
              "three: cannot write '" + dir.file("folder") + "': Is a directory\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("Error.log"))) << "the show started";
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));

    // SIGTERM during the show's closing pause (no Escape: a whole show, unseen, then 2 seconds).
    write_text_file(dir.file("keys.txt"), "");
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(run(dir.file("stopped.txt"), "sleep 1; kill $!; wait $!"), 128 + SIGTERM);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2))
        << "the signal did not end the show";
    EXPECT_EQ(read_text_file(dir.file("stopped.txt")).rfind(header, 0), 0u);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.insert(e.path().filename().string());
    std::set<std::string> expected = {"DATA", "Error.log", "err.txt",     "folder",     "keys.txt",
                                      "link", "out.txt",   "stopped.txt", "target.txt", "pipe"};
    if (device != "/dev/null") expected.insert("null-device");
    EXPECT_EQ(names, expected) << "a temporary was left";
}

// The record's name by the rules of every output: a replaced record keeps its mode, owner and
// group; one this user may not write is refused before the show (read-only for a user, immutable
// for root); on a disk whose names ignore case, another spelling of the key script, the show's
// log or a DATA file is that file; and the show's log may not lead to a DATA file.
TEST(WindowCommandLine, TheRecordAndTheLogAreNamesLikeAnyOther) {
    const TempDir dir(false);
    const bool root = geteuid() == 0;
    // Runs three in `folder` with `arguments`; its exit status, its standard error in *err.
    const auto run = [&](const std::string& folder, const std::string& arguments,
                         std::string* err) {
        const std::string command =
            "cd '" + folder + "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '" +
            THREE_WINDOW_PATH + "' " + arguments + " > '" + dir.file("out.txt") + "' 2> '" +
            dir.file("err.txt") + "' < /dev/null";
        const int status = std::system(command.c_str());
        *err = read_text_file(dir.file("err.txt"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::filesystem::create_directory(dir.file("here"));
    const std::string here = dir.file("here");
    std::filesystem::create_directory_symlink(THREE_DATA_DIR, here + "/DATA");
    write_text_file(here + "/keys.txt", "5 press esc\n");
    std::string err;

    write_text_file(here + "/private.txt", "earlier");
    chmod((here + "/private.txt").c_str(), 0600);
    if (root) {
        ASSERT_EQ(chown((here + "/private.txt").c_str(), 1234, 5678), 0);
    }
    EXPECT_EQ(run(here, "--keys keys.txt --record private.txt", &err), 0) << err;
    struct stat st {};
    ASSERT_EQ(stat((here + "/private.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
    EXPECT_EQ(read_text_file(here + "/private.txt").rfind("# three ", 0), 0u);

    write_text_file(here + "/locked.txt", "kept");
    const std::string lock = root ? "chattr +i '" + here + "/locked.txt' 2>/dev/null"
                                  : "chmod 444 '" + here + "/locked.txt'";
    if (std::system(lock.c_str()) == 0) {
        std::filesystem::remove(here + "/Error.log");
        EXPECT_EQ(run(here, "--keys keys.txt --record locked.txt", &err), 2);
        if (root) std::system(("chattr -i '" + here + "/locked.txt'").c_str());
        EXPECT_EQ(err, "three: cannot write '" + here + "/locked.txt': " +
                           (root ? "Operation not permitted" : "Permission denied") + "\n");
        EXPECT_EQ(read_text_file(here + "/locked.txt"), "kept");
        EXPECT_FALSE(std::filesystem::exists(here + "/Error.log")) << "the show started";
    }

    // Into a DATA of its own: a log written through the link would replace the picture.
    std::filesystem::remove(here + "/Error.log");
    std::filesystem::remove(here + "/DATA");
    ASSERT_EQ(std::system(("cp -r '" THREE_DATA_DIR "' '" + here + "/DATA'").c_str()), 0);
    std::filesystem::create_symlink("DATA/PIC/LOGO.BMP", here + "/Error.log");
    EXPECT_EQ(run(here, "--keys keys.txt", &err), 2);
    EXPECT_EQ(err.rfind("three: the show's file '", 0), 0u) << err;
    EXPECT_NE(err.find("' and the show's log 'Error.log' are one file\n"), std::string::npos)
        << err;

    FatDisk disk(dir.file("fat"), dir.file("fat.img"));
    if (!disk.made()) GTEST_SKIP() << "no FAT disk to mount (needs root, FUSE and fusefat)";
    const std::string fat = dir.file("fat");
    ASSERT_EQ(std::system(("cp -r '" THREE_DATA_DIR "' '" + fat + "/DATA'").c_str()), 0);
    write_text_file(fat + "/keys.txt", "5 press esc\n");
    write_text_file(fat + "/Error.log", "earlier log\n");
    const std::string same = " are one file\n";
    const struct {
        const char* record;
        std::string line;
    } clashes[] = {
        {"KEYS.TXT", "three: --keys '" + fat + "/keys.txt' and --record '" + fat + "/KEYS.TXT'"},
        {"error.log", "three: --record '" + fat + "/error.log' and the show's log 'Error.log'"},
        {"data/pic/logo.bmp",
         "three: --record '" + fat + "/data/pic/logo.bmp' and the show's file 'DATA/PIC/LOGO.BMP'"},
    };
    for (const auto& c : clashes) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(run(fat, std::string("--keys keys.txt --record ") + c.record, &err), 2);
        EXPECT_EQ(err, c.line + same);
        EXPECT_EQ(read_text_file(fat + "/keys.txt"), "5 press esc\n");
        EXPECT_EQ(read_text_file(fat + "/Error.log"), "earlier log\n");
    }
}

// Where no session is (no runtime folder: a container, a CI machine), the sound set-up makes
// nothing: no folder under TMPDIR and nothing in the home (the PulseAudio client, left to look
// for a server, makes both). A driver the user names is still the one used.
TEST(WindowCommandLine, SoundSetUpWithoutASessionLeavesNothing) {
    struct Case {
        const char* name;
        const char* environment;
        bool plays_to_file;
    };
    const Case cases[] = {
        {"SDL's own choice", "", false},
        {"the disk driver named", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=../audio.raw", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir(false);
        std::filesystem::create_directories(dir.file("home"));
        std::filesystem::create_directories(dir.file("tmp"));
        const std::string command =
            "cd '" + dir.path() + "/home' && env -u DISPLAY -u WAYLAND_DISPLAY -u " +
            "XDG_RUNTIME_DIR -u PULSE_SERVER -u PULSE_RUNTIME_PATH -u SDL_AUDIODRIVER -u " +
            "XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME='" + dir.path() + "/home' TMPDIR='" +
            dir.path() + "/tmp' " + c.environment + " '" + THREE_WINDOW_PATH + "' --data '" +
            THREE_DATA_DIR + "/..' > ../out.txt 2> ../err.txt < /dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << read_text_file(dir.file("err.txt"));
        std::string left;
        for (const char* folder : {"tmp", "home"})
            for (const auto& entry :
                 std::filesystem::recursive_directory_iterator(dir.file(folder)))
                if (entry.path().filename() != "Error.log") {
                    left += ' ';
                    left += entry.path().string().substr(dir.path().size() + 1);
                }
        EXPECT_EQ(left, "");
        if (c.plays_to_file) {
            std::error_code error;
            EXPECT_GT(std::filesystem::file_size(dir.file("audio.raw"), error), 0u)
                << "the named driver did not play";
        }
    }
}

}  // namespace
