// three-capture's outputs: the PNG files and the lossless video decoded and compared with the
// raw frames of the same run, the videos' streams and sound track, and the error paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/capture_run.h"
#include "support/png_reader.h"
#include "support/temp_dir.h"

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

bool have_ffmpeg() {
    return std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") == 0;
}

// A short show whose frames differ in all the ways an output must keep: the plasma's noise, a
// picture called up, the landscape, inversion and a stretch presented at 16 bits per pixel.
// Escape after the 40th frame: 41 frames are presented.
const char* kVariedScript =
    "1 press p\n2 release p\n"
    "6 press 1\n12 release 1\n"
    "14 press v\n15 release v\n"
    "18 press c\n19 release c\n"
    "26 press n\n27 release n\n"
    "30 press c\n31 release c\n"
    "40 press esc\n";
constexpr std::size_t kVariedFrames = 41;

// A short show: Escape after the 30th frame, so 31 frames are presented.
const char* kShortScript = "30 press esc\n";

// A 320 x 240 RGB24 frame enlarged `scale` times, nearest neighbour.
std::vector<uint8_t> enlarged(const uint8_t* rgb, int32_t scale) {
    const int32_t width = kWidth * scale;
    std::vector<uint8_t> out(static_cast<std::size_t>(width) * kHeight * scale * 3);
    for (int32_t y = 0; y < kHeight * scale; ++y)
        for (int32_t x = 0; x < width; ++x)
            std::copy_n(rgb + ((y / scale) * kWidth + x / scale) * 3, 3,
                        out.begin() + (static_cast<std::size_t>(y) * width + x) * 3);
    return out;
}

// "" when two RGB24 pictures of the given width are equal, else where they first differ.
std::string first_difference(const uint8_t* a, const uint8_t* b, std::size_t bytes, int32_t width) {
    const auto at = std::mismatch(a, a + bytes, b).first;
    if (at == a + bytes) return "";
    const std::size_t pixel = static_cast<std::size_t>(at - a) / 3;
    return "pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) +
           ") differs";
}

// Everything a shell command writes to standard output, and its exit status.
struct CommandOutput {
    int status;
    std::string text;
};
CommandOutput command_output(const std::string& command) {
    CommandOutput result{-1, ""};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.text.append(buffer, got);
    result.status = pclose(pipe);
    return result;
}

// Every frame of a video's first video stream as ffmpeg decodes it, in RGB24, one for each frame
// stored (no frame dropped or repeated on the way). What ffmpeg reports (a damaged frame that it
// concealed, say) goes to *errors.
CommandOutput decoded_video(const std::string& path, std::string* errors) {
    const TempDir side(false);
    const CommandOutput video =
        command_output("ffmpeg -v error -nostdin -i '" + path +
                       "' -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt rgb24 - 2>'" +
                       side.file("errors.txt") + "'");
    *errors = read_text_file(side.file("errors.txt"));
    return video;
}

// The names in a folder, sorted.
std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

TEST(CaptureOutputs, PngFilesHoldTheRawFramesAtEveryScale) {
    for (const int32_t scale : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const TempDir dir(false);
        const CaptureRun run = run_capture_in(dir.path(), kVariedScript, true, "mkdir png",
                                              "--png png --scale " + std::to_string(scale));
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.frames(), kVariedFrames);
        EXPECT_EQ(entries(dir.file("png")).size(), run.frames());
        std::set<uint64_t> distinct;
        for (std::size_t i = 0; i < run.frames(); ++i) {
            distinct.insert(frame_hash(run.frame(i)));
            char name[32];
            std::snprintf(name, sizeof name, "png/frame_%05zu.png", i);
            PngImage image;
            std::string why;
            ASSERT_TRUE(read_png_rgb(read_bytes(dir.file(name)), &image, &why))
                << name << ": " << why;
            ASSERT_EQ(image.width, kWidth * scale) << name;
            ASSERT_EQ(image.height, kHeight * scale) << name;
            const std::vector<uint8_t> expected = enlarged(run.frame(i), scale);
            EXPECT_EQ(
                first_difference(image.rgb.data(), expected.data(), expected.size(), image.width),
                "")
                << name << " against raw frame " << i;
        }
        EXPECT_GT(distinct.size(), run.frames() / 2) << "the frames hardly change";
    }
}

TEST(CaptureOutputs, LosslessVideoHoldsTheRawFramesThenThePause) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    for (const int32_t scale : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const TempDir dir(false);
        const CaptureRun run =
            run_capture_in(dir.path(), kVariedScript, true, "",
                           "--video show.mkv --fps 30 --scale " + std::to_string(scale));
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.frames(), kVariedFrames);
        std::string errors;
        const CommandOutput video = decoded_video(dir.file("show.mkv"), &errors);
        ASSERT_EQ(video.status, 0) << errors;
        EXPECT_EQ(errors, "");
        const std::size_t frame_bytes = std::size_t{kWidth} * kHeight * 3 * scale * scale;
        ASSERT_EQ(video.text.size() % frame_bytes, 0u);
        // Every presented frame once, then the last one for the 2-second pause at 30 a second.
        ASSERT_EQ(video.text.size() / frame_bytes, run.frames() + 60);
        for (std::size_t i = 0; i < video.text.size() / frame_bytes; ++i) {
            const std::size_t shown = std::min(i, run.frames() - 1);
            const std::vector<uint8_t> expected = enlarged(run.frame(shown), scale);
            EXPECT_EQ(
                first_difference(reinterpret_cast<const uint8_t*>(&video.text[i * frame_bytes]),
                                 expected.data(), frame_bytes, kWidth * scale),
                "")
                << "video frame " << i << " against raw frame " << shown;
        }
    }
}

TEST(CaptureOutputs, VideosHoldTheFramesThePauseAndTheMusic) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        const char* file;
        const char* codec;
        const char* audio;
    };
    const Case cases[] = {{"show.mkv", "ffv1", "flac"}, {"show.mp4", "h264", "aac"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TempDir dir(false);
        const CaptureRun run =
            run_capture_in(dir.path(), kShortScript, false, "ln -s '" THREE_DATA_DIR "' DATA",
                           std::string("--video ") + c.file + " --scale 2 --fps 30");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string probe = "ffprobe -v error -of default=noprint_wrappers=1 ";
        const std::string file = "'" + dir.file(c.file) + "'";
        const std::string streams =
            command_output(probe +
                           "-count_frames -select_streams v:0 -show_entries "
                           "stream=codec_name,width,height,nb_read_frames " +
                           file)
                .text +
            command_output(probe +
                           "-select_streams a:0 -show_entries stream=codec_name,sample_rate,"
                           "channels " +
                           file)
                .text +
            command_output(probe + "-show_entries format=nb_streams,duration " + file).text;
        // 31 frames and the last one held for the 2-second pause at 30 frames a second.
        for (const std::string& line :
             {std::string("codec_name=") + c.codec, std::string("width=640"),
              std::string("height=480"), std::string("nb_read_frames=91"),
              std::string("codec_name=") + c.audio, std::string("sample_rate=48000"),
              std::string("channels=2"), std::string("nb_streams=2"),
              // 91 frames at 30 a second, give or take the containers' rounding.
              std::string("duration=3.0")}) {
            const std::string wanted = line.rfind("duration=", 0) == 0 ? line : line + "\n";
            EXPECT_NE(streams.find(wanted), std::string::npos) << line << "\n" << streams;
        }
        EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"DATA", "Error.log", c.file}))
            << "no temporary file is left";
    }
}

TEST(CaptureOutputs, AudioTrackLastsAsLongAsTheCapture) {
    const TempDir dir(false);
    const CaptureRun run =
        run_capture_in(dir.path(), kShortScript, false, "ln -s '" THREE_DATA_DIR "' DATA",
                       "--audio music.wav --fps 31");
    ASSERT_EQ(run.status, 0) << run.err;
    // 31 frames at 31 a second and the 2-second pause: 3 s of 48 kHz stereo 16-bit, and the
    // 44-byte header.
    EXPECT_EQ(std::filesystem::file_size(dir.file("music.wav")), 3u * 48000 * 4 + 44);
}

TEST(CaptureOutputs, UnwritableOutputsFailBeforeTheShowWithOneLine) {
    struct Case {
        const char* extra;
        const char* setup;
        const char* message;
        const char* prefix = "";
    };
    const Case cases[] = {
        {"--video /nonexistent-dir/show.mkv", "", "cannot write '/nonexistent-dir/show.mkv'"},
        {"--png /nonexistent-dir", "", "cannot write PNG files into '/nonexistent-dir'"},
        {"--png file.txt", "touch file.txt", "cannot write PNG files into 'file.txt'"},
        {"--audio /nonexistent-dir/a.wav", "", "cannot write '/nonexistent-dir/a.wav'"},
        // No ffmpeg to be found.
        {"--video show.mp4", "", "ffmpeg not found", "env PATH=/nonexistent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        const TempDir dir(false);
        const CaptureRun run = run_capture_in(dir.path(), "", false, c.setup, c.extra, c.prefix);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind(std::string("three-capture: ") + c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        // The show never ran, and nothing is left under the name.
        const std::set<std::string> left = entries(dir.path());
        EXPECT_EQ(left,
                  c.setup[0] != '\0' ? std::set<std::string>{"file.txt"} : std::set<std::string>{});
    }
}

TEST(CaptureOutputs, BadNumbersAreRefused) {
    const char* bad[] = {"--fps 0",   "--fps 1001", "--fps x",   "--fps -5",
                         "--scale 0", "--scale 17", "--scale 2x"};
    for (const char* extra : bad) {
        const CaptureRun run = run_capture("", false, "", extra);
        EXPECT_EQ(run.status, 2) << extra;
        EXPECT_NE(run.err.find("takes a whole number"), std::string::npos) << extra;
    }
}

}  // namespace
