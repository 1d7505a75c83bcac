// three-capture's outputs: PNG frames, videos with their sound track, and the error paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/capture_run.h"

namespace {

bool have_ffmpeg() {
    return std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") == 0;
}

// A short show: Escape after the 30th frame, so 31 frames are presented.
const char* kShortScript = "30 press esc\n";

// ffprobe's answer for one entry of one stream, or "" (run in the capture's directory).
std::string probe_command(const std::string& file, const std::string& stream,
                          const std::string& entries) {
    return "ffprobe -v error -count_frames -select_streams " + stream +
           " -show_entries stream=" + entries + " -of default=noprint_wrappers=1 " + file;
}

TEST(CaptureOutputs, PngFramesAtScale) {
    const CaptureRun run = run_capture(
        kShortScript, false, "mkdir png",
        "--png png --scale 2 && ls png | wc -l > count.txt && head -c 24 png/frame_00030.png | "
        "tail -c 8 | od -An -tu1 > size.txt && cat count.txt size.txt >&2");
    ASSERT_EQ(run.status, 0) << run.err;
    // 31 files, the last one 640 x 480 (big-endian width and height of the header chunk).
    EXPECT_NE(run.err.find("31\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("0   0   2 128   0   0   1 224"), std::string::npos) << run.err;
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
        const std::string f = c.file;
        const CaptureRun run =
            run_capture(kShortScript, false, "ln -s '" THREE_DATA_DIR "' DATA",
                        "--video " + f + " --scale 2 --fps 30 && (" +
                            probe_command(f, "v:0", "codec_name,width,height,nb_read_frames") +
                            " && " + probe_command(f, "a:0", "codec_name,sample_rate,channels") +
                            " && ffprobe -v error -show_entries format=nb_streams,duration -of "
                            "default=noprint_wrappers=1 " +
                            f + ") >&2 && ls >&2");
        ASSERT_EQ(run.status, 0) << run.err;
        // 31 frames and the last one held for the 2-second pause at 30 frames a second.
        for (const std::string& line :
             {std::string("codec_name=") + c.codec, std::string("width=640"),
              std::string("height=480"), std::string("nb_read_frames=91"),
              std::string("codec_name=") + c.audio, std::string("sample_rate=48000"),
              std::string("channels=2"), std::string("nb_streams=2"),
              // 91 frames at 30 a second, give or take the containers' rounding.
              std::string("duration=3.0")}) {
            const std::string wanted = line.rfind("duration=", 0) == 0 ? line : line + "\n";
            EXPECT_NE(run.err.find(wanted), std::string::npos) << c.file << ": " << line << "\n"
                                                               << run.err;
        }
        // Temporaries are named after the file they become.
        EXPECT_EQ(run.err.find("\n" + f + "."), std::string::npos)
            << "no temporary file is left: " << run.err;
    }
}

TEST(CaptureOutputs, AudioTrackLastsAsLongAsTheCapture) {
    const CaptureRun run = run_capture(kShortScript, false, "ln -s '" THREE_DATA_DIR "' DATA",
                                       "--audio music.wav --fps 31 && wc -c < music.wav >&2");
    ASSERT_EQ(run.status, 0) << run.err;
    // 31 frames at 31 a second and the 2-second pause: 3 s of 48 kHz stereo 16-bit, and the
    // 44-byte header.
    EXPECT_NE(run.err.find(std::to_string(3 * 48000 * 4 + 44) + "\n"), std::string::npos)
        << run.err;
}

TEST(CaptureOutputs, UnwritableOutputsFailBeforeTheShowWithOneLine) {
    struct Case {
        const char* extra;
        const char* setup;
        const char* message;
    };
    const Case cases[] = {
        {"--video /nonexistent-dir/show.mkv", "true", "cannot write '/nonexistent-dir/show.mkv'"},
        {"--png /nonexistent-dir", "true", "cannot write PNG files into '/nonexistent-dir'"},
        {"--png file.txt", "touch file.txt", "cannot write PNG files into 'file.txt'"},
        {"--audio /nonexistent-dir/a.wav", "true", "cannot write '/nonexistent-dir/a.wav'"},
        // No ffmpeg to be found.
        {"--video show.mp4", "true", "ffmpeg not found"},
    };
    for (const Case& c : cases) {
        const bool no_ffmpeg = std::string(c.message) == "ffmpeg not found";
        const std::string extra = std::string(c.extra) + "; echo status=$? >&2; ls >&2";
        const CaptureRun run = no_ffmpeg
                                   ? run_capture("", false, "true", extra, "env PATH=/nonexistent")
                                   : run_capture("", false, c.setup, extra);
        EXPECT_NE(run.err.find(std::string("three-capture: ") + c.message), std::string::npos)
            << c.extra << ": " << run.err;
        EXPECT_NE(run.err.find("status=1"), std::string::npos) << c.extra << ": " << run.err;
        EXPECT_EQ(run.err.find("Error.log"), std::string::npos)
            << c.extra << ": the show ran: " << run.err;
        EXPECT_EQ(run.err.find("\nshow.m"), std::string::npos) << "nothing left under the name";
        EXPECT_EQ(run.out, "");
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
