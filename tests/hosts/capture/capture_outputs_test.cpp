// three-capture's outputs: what each holds (the PNG files and the videos decoded and compared with
// the raw frames of the same run), how long the video and the music last, the same bytes every
// run, the frames alone on standard output, and what is left when an output cannot be written, a
// write fails halfway, a signal comes or the frames' reader goes away: nothing under any
// requested name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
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

#include "support/capture_run.h"
#include "support/fat_disk.h"
#include "support/png_reader.h"
#include "support/show_texts.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 3;

bool have_ffmpeg() {
    return std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") == 0;
}

const std::string kLinkData = "ln -s '" THREE_DATA_DIR "' DATA";

// A short show whose frames differ in all the ways an output must keep: the plasma's noise, a
// picture called up, the landscape, inversion and a stretch presented at 16 bits per pixel.
// Escape after the 40th frame: 41 frames are presented, and there is no pause.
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

// The hash of every frame of a video's first video stream as ffmpeg decodes it (RGB24 at
// `scale` times the show's size, one for each frame stored: none dropped or repeated on the way).
// What ffmpeg reports (a damaged frame that it concealed, say) goes to *errors.
std::vector<uint64_t> video_frame_hashes(const std::string& path, int32_t scale,
                                         std::string* errors) {
    const TempDir side(false);
    const std::string command = "ffmpeg -v error -nostdin -i '" + path +
                                "' -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt rgb24 - "
                                "2>'" +
                                side.file("errors.txt") + "'";
    std::vector<uint64_t> hashes;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return hashes;
    std::vector<uint8_t> frame(kFrameBytes * scale * scale);
    while (std::fread(frame.data(), 1, frame.size(), pipe) == frame.size())
        hashes.push_back(frame_hash(frame.data(), frame.size()));
    const int status = pclose(pipe);
    *errors = read_text_file(side.file("errors.txt"));
    if (status != 0) *errors += "ffmpeg failed";
    return hashes;
}

// The sample frames of a file's first sound stream as ffmpeg decodes it.
std::size_t sound_frames(const std::string& path) {
    return command_output("ffmpeg -v error -nostdin -i '" + path + "' -map 0:a:0 -f s16le - ")
               .text.size() /
           4;
}

// The names in a folder, sorted.
std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Every name below a folder (links not followed) with what it is: a file's bytes, a link's target.
std::map<std::string, std::string> tree(const std::string& folder) {
    std::map<std::string, std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = e.path().string().substr(folder.size());
        if (e.is_symlink())
            found[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            found[name] = read_text_file(e.path().string());
        else
            found[name] = "folder";
    }
    return found;
}

TEST(CaptureOutputs, PngFilesHoldTheRawFramesAtEveryScale) {
    // The folder is there already, or made by the capture.
    for (const int32_t scale : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const TempDir dir(false);
        const CaptureRun run =
            run_capture_in(dir.path(), kVariedScript, true, scale == 1 ? "mkdir png" : "",
                           "--png png --scale " + std::to_string(scale));
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.frames(), kVariedFrames);
        EXPECT_EQ(entries(dir.file("png")).size(), run.frames()) << "the frames and nothing else";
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

// Mode, owner and group of a file, and whether it is a link, without following one.
struct Kept {
    unsigned mode;
    unsigned owner;
    unsigned group;
};
Kept kept_of(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return {static_cast<unsigned>(st.st_mode & 07777), static_cast<unsigned>(st.st_uid),
            static_cast<unsigned>(st.st_gid)};
}

// Whether `path` holds a PNG picture.
bool is_png(const std::string& path) {
    return read_text_file(path).rfind("\x89PNG", 0) == 0;
}

// Frames from an earlier run that the new run replaces: a frame's name that is a link stays a
// link (the file it leads to takes the frame, on this disk or on another), frames that are hard
// links of one file (as a tool that merges equal files leaves them) each get a file of their own,
// and every replaced file keeps its mode, owner and group (a private one stays private), as the
// other outputs do.
TEST(CaptureOutputs, ReplacedFramesAndOutputsKeepTheirLinksAndModes) {
    const TempDir dir(false);
    const bool root = geteuid() == 0;
    SmallDisk disk(dir.file("disk"), 1024);
    std::filesystem::create_directory(dir.file("png"));
    for (const char* name : {"png/frame_00000.png", "png/frame_00002.png", "png/frame_00004.png",
                             "mine.txt", "frames.rgb"})
        write_text_file(dir.file(name), "earlier");
    std::filesystem::create_symlink("../mine.txt", dir.file("png/frame_00001.png"));
    write_text_file(dir.file("png/frame_00005.png"), "earlier");
    std::filesystem::create_hard_link(dir.file("png/frame_00005.png"),
                                      dir.file("png/frame_00006.png"));
    if (disk.made()) {
        write_text_file(dir.file("disk/theirs.png"), "earlier");
        std::filesystem::create_symlink("../disk/theirs.png", dir.file("png/frame_00003.png"));
    }
    chmod(dir.file("png/frame_00000.png").c_str(), 0600);
    chmod(dir.file("png/frame_00002.png").c_str(), 0444);
    chmod(dir.file("png/frame_00004.png").c_str(), 0640);
    chmod(dir.file("mine.txt").c_str(), 0604);
    chmod(dir.file("frames.rgb").c_str(), 0600);
    // Root may give them another owner and group, and must keep those too.
    if (root) {
        ASSERT_EQ(chown(dir.file("png/frame_00004.png").c_str(), 1234, 5678), 0);
        ASSERT_EQ(chown(dir.file("frames.rgb").c_str(), 4321, 8765), 0);
    }
    std::map<std::string, Kept> before;
    for (const char* name : {"png/frame_00000.png", "png/frame_00002.png", "png/frame_00004.png",
                             "mine.txt", "frames.rgb"})
        before[name] = kept_of(dir.file(name));
    const CaptureRun run =
        run_capture_in(dir.path(), kShortScript, false, kLinkData, "--png png --raw frames.rgb");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(std::filesystem::is_symlink(dir.file("png/frame_00001.png")));
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("png/frame_00001.png")), "../mine.txt");
    EXPECT_TRUE(is_png(dir.file("mine.txt")));
    if (disk.made()) {
        ASSERT_TRUE(std::filesystem::is_symlink(dir.file("png/frame_00003.png")));
        EXPECT_EQ(std::filesystem::read_symlink(dir.file("png/frame_00003.png")),
                  "../disk/theirs.png");
        EXPECT_TRUE(is_png(dir.file("disk/theirs.png")));
        EXPECT_EQ(entries(dir.file("disk")), std::set<std::string>{"theirs.png"});
    }
    EXPECT_EQ(std::filesystem::file_size(dir.file("frames.rgb")), 31 * kFrameBytes);
    for (const char* name : {"png/frame_00005.png", "png/frame_00006.png"}) {
        EXPECT_TRUE(is_png(dir.file(name))) << name;
        EXPECT_EQ(std::filesystem::hard_link_count(dir.file(name)), 1u) << name;
    }
    for (const auto& [name, earlier] : before) {
        SCOPED_TRACE(name);
        if (name != "frames.rgb") {
            EXPECT_TRUE(is_png(dir.file(name)));
        }
        const Kept now = kept_of(dir.file(name));
        EXPECT_EQ(now.mode, earlier.mode);
        EXPECT_EQ(now.owner, earlier.owner);
        EXPECT_EQ(now.group, earlier.group);
    }
    EXPECT_EQ(entries(dir.file("png")).size(), 31u) << "the frames and nothing else";
}

// An earlier output that this user may not write is refused before the show in one line, and
// kept: read-only for a user, immutable for root (whom no mode stops).
TEST(CaptureOutputs, AnOutputThatMayNotBeWrittenIsRefusedBeforeTheShow) {
    const bool root = geteuid() == 0;
    for (const char* output : {"--raw", "--audio", "--video"}) {
        SCOPED_TRACE(output);
        const std::string name = std::string(output) == "--video" ? "old.mkv" : "old.rgb";
        const TempDir dir(false);
        write_text_file(dir.file(name), "kept\n");
        const std::string lock = root ? "chattr +i '" + dir.file(name) + "' 2>/dev/null"
                                      : "chmod 444 '" + dir.file(name) + "'";
        if (std::system(lock.c_str()) != 0) GTEST_SKIP() << "no chattr here";
        const CaptureRun run =
            run_capture_in(dir.path(), "", false, "", std::string(output) + " " + name);
        if (root) std::system(("chattr -i '" + dir.file(name) + "'").c_str());
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "three-capture: cannot write '" + name + "': " +
                               (root ? "Operation not permitted" : "Permission denied") + "\n");
        EXPECT_EQ(read_text_file(dir.file(name)), "kept\n");
        EXPECT_EQ(entries(dir.path()), std::set<std::string>{name}) << "the show ran";
    }
}

// When a frame cannot take its name, the earlier files stay as they were, all of them, and none
// of the new frames is left: a folder standing at a frame's name is found before any frame moves;
// a frame whose way in fails later (here: a link into a folder that not even root may change)
// takes back out those moved before it and gives their names the earlier files again.
TEST(CaptureOutputs, AFrameThatCannotTakeItsNameLeavesEveryEarlierFrame) {
    struct Case {
        const char* setup;
        const char* message;  // after "three-capture: writing PNG files into 'png' failed: "
        bool locked;          // needs root and chattr
    };
    const Case cases[] = {
        {"mkdir png/frame_00005.png", "'png/frame_00005.png': Is a directory", false},
        {"mkdir locked && echo mine > locked/mine.png && "
         "ln -s ../locked/mine.png png/frame_00003.png && chattr +i locked",
         "'png/../locked/mine.png': Operation not permitted", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        const TempDir dir(false);
        std::filesystem::create_directory(dir.file("png"));
        for (int i = 0; i < 5; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "png/frame_%05d.png", i);
            if (i != 3 || !c.locked)
                write_text_file(dir.file(name), "earlier " + std::to_string(i));
        }
        const std::string setup = "cd '" + dir.path() + "' && " + c.setup + " 2>/dev/null";
        if (std::system(setup.c_str()) != 0) {
            std::system(("chattr -i '" + dir.file("locked") + "' 2>/dev/null").c_str());
            ASSERT_TRUE(c.locked) << "setup failed";
            continue;  // no chattr here, or not root
        }
        const auto before = tree(dir.path());
        const CaptureRun run =
            run_capture_in(dir.path(), kShortScript, false, kLinkData, "--png png");
        if (c.locked) std::system(("chattr -i '" + dir.file("locked") + "'").c_str());
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string expected =
            std::string("three-capture: writing PNG files into 'png' failed: ") + c.message + "\n";
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
        // The show ran, and wrote its log.
        auto after = tree(dir.path());
        EXPECT_EQ(after.erase("/Error.log"), 1u);
        after.erase("/DATA");  // linked by the run
        EXPECT_TRUE(after == before) << "an earlier file was lost or a new frame left";
    }
}

TEST(CaptureOutputs, LosslessVideoHoldsTheRawFrames) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    for (const int32_t scale : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const TempDir dir(false);
        const CaptureRun run =
            run_capture_in(dir.path(), kVariedScript, true, "",
                           "--video show.mkv --fps 30 --scale " + std::to_string(scale));
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.frames(), kVariedFrames);
        const CommandOutput video =
            command_output("ffmpeg -v error -nostdin -i '" + dir.file("show.mkv") +
                           "' -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
        ASSERT_EQ(video.status, 0);
        const std::size_t frame_bytes = kFrameBytes * scale * scale;
        // Every presented frame once; Escape ended the show, so no pause follows.
        ASSERT_EQ(video.text.size(), frame_bytes * run.frames());
        for (std::size_t i = 0; i < run.frames(); ++i) {
            const std::vector<uint8_t> expected = enlarged(run.frame(i), scale);
            EXPECT_EQ(
                first_difference(reinterpret_cast<const uint8_t*>(&video.text[i * frame_bytes]),
                                 expected.data(), frame_bytes, kWidth * scale),
                "")
                << "video frame " << i;
        }
    }
}

// The video and the music last exactly as long as what the show did: every presented frame for
// 1/fps s, and the 2-second pause only when the show made it (after its natural end, also when
// Escape came in its last pass), on its last frame.
TEST(CaptureOutputs, VideoAndMusicLastAsLongAsTheShow) {
    struct Case {
        const char* script;
        uint32_t fps;
        std::size_t presented;
        std::size_t held;          // frames of the pause
        std::size_t sound_frames;  // at 48 kHz
    };
    const Case cases[] = {
        {"5 press esc\n", 60, 6, 0, 4800},
        {"0 press esc\n", 7, 1, 0, 6857},  // 48000 / 7 rounded
        {"", 30, 1201, 60, 1201 * 1600 + 96000},
        {"1000 press esc\n", 60, 1201, 120, 1201 * 800 + 96000},
    };
    const bool video = have_ffmpeg();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.script << "' at " << c.fps);
        const TempDir dir(false);
        const CaptureRun run =
            run_capture_in(dir.path(), c.script, true, kLinkData,
                           "--fps " + std::to_string(c.fps) + " --audio music.wav" +
                               (video ? " --video show.mkv" : ""));
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.frames(), c.presented);
        EXPECT_EQ(std::filesystem::file_size(dir.file("music.wav")), c.sound_frames * 4 + 44);
        if (!video) continue;
        std::vector<uint64_t> expected;
        for (std::size_t i = 0; i < run.frames(); ++i) expected.push_back(frame_hash(run.frame(i)));
        expected.insert(expected.end(), c.held, expected.back());
        std::string errors;
        EXPECT_EQ(video_frame_hashes(dir.file("show.mkv"), 1, &errors), expected) << errors;
        EXPECT_EQ(sound_frames(dir.file("show.mkv")), c.sound_frames);
    }
}

TEST(CaptureOutputs, VideoContainerFollowsTheNameInAnyCase) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        const char* file;
        const char* codec;
        const char* audio;
    };
    const Case cases[] = {{"show.mkv", "ffv1", "flac"},
                          {"SHOW.MKV", "ffv1", "flac"},
                          {"show.mp4", "h264", "aac"},
                          {"Clip.Mp4", "h264", "aac"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TempDir dir(false);
        const CaptureRun run =
            run_capture_in(dir.path(), kShortScript, false, kLinkData,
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
        // 31 frames at 30 a second, and no pause: the show ended by Escape.
        for (const std::string& line :
             {std::string("codec_name=") + c.codec, std::string("width=640"),
              std::string("height=480"), std::string("nb_read_frames=31"),
              std::string("codec_name=") + c.audio, std::string("sample_rate=48000"),
              std::string("channels=2"), std::string("nb_streams=2"),
              // 31 frames at 30 a second, give or take the containers' rounding.
              std::string("duration=1.0")}) {
            const std::string wanted = line.rfind("duration=", 0) == 0 ? line : line + "\n";
            EXPECT_NE(streams.find(wanted), std::string::npos) << line << "\n" << streams;
        }
        EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"DATA", "Error.log", c.file}))
            << "no temporary file is left";
    }
}

// The same inputs give the same bytes in every output, also when the machine offers another
// number of cores (the encoders' threads are fixed).
TEST(CaptureOutputs, EveryOutputIsTheSameBytesEveryRun) {
    const bool video = have_ffmpeg();
    const std::string outputs =
        std::string("--png png --audio music.wav") + (video ? " --video show.mkv --scale 2" : "");
    const TempDir first(false), second(false);
    const CaptureRun a = run_capture_in(first.path(), kVariedScript, true, kLinkData, outputs);
    ASSERT_EQ(a.status, 0) << a.err;
    const CaptureRun b =
        run_capture_in(second.path(), kVariedScript, true, kLinkData, outputs, "taskset -c 0");
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.raw, b.raw);
    std::vector<std::string> files = {"music.wav"};
    if (video) files.push_back("show.mkv");
    for (const std::string& name : entries(first.file("png"))) files.push_back("png/" + name);
    EXPECT_EQ(files.size(), kVariedFrames + (video ? 2 : 1));
    for (const std::string& name : files)
        EXPECT_TRUE(read_bytes(first.file(name)) == read_bytes(second.file(name))) << name;
    if (!video) return;
    // The H.264 video too (the lossless one was made at scale 2 above).
    for (const TempDir* dir : {&first, &second})
        ASSERT_EQ(run_capture_in(dir->path(), kVariedScript, false, "", "--video show.mp4",
                                 dir == &second ? "taskset -c 0" : "")
                      .status,
                  0);
    EXPECT_TRUE(read_bytes(first.file("show.mp4")) == read_bytes(second.file("show.mp4")));
}

// With --raw -, standard output carries the frames and nothing else; the show's own text there
// (the greeting block) goes to standard error, after its other texts.
TEST(CaptureOutputs, RawFramesOnStandardOutputComeAlone) {
    const TempDir dir(false);
    const CaptureRun file = run_capture_in(dir.path(), kVariedScript, true, kLinkData);
    const CaptureRun piped = run_capture_in(dir.path(), kVariedScript, false, "", "--raw -");
    ASSERT_EQ(piped.status, 0) << piped.err;
    ASSERT_EQ(piped.out.size(), kVariedFrames * kFrameBytes);
    EXPECT_TRUE(piped.out == std::string(file.raw.begin(), file.raw.end()));
    const std::string greetings = greeting_block();
    ASSERT_GE(piped.err.size(), greetings.size());
    EXPECT_EQ(piped.err.substr(piped.err.size() - greetings.size()), greetings);
    EXPECT_NE(piped.err.find(" Frames )  "), std::string::npos) << "the frame-rate line";
}

// Every output is checked before the show starts: a name that cannot be written is refused with
// one line giving the reason, before a frame is drawn (no Error.log), and nothing is made or
// changed.
TEST(CaptureOutputs, OutputsAreCheckedBeforeTheShow) {
    struct Case {
        const char* extra;
        const char* setup;
        int status;
        const char* message;
        const char* prefix = "";
    };
    const Case cases[] = {
        {"--video show.avi", "", 2, "'show.avi': the video's name must end in .mkv"},
        {"--video show.webm", "", 2, "'show.webm': the video's name must end in .mkv"},
        {"--video show", "", 2, "'show': the video's name must end in .mkv"},
        {"--video out.mkv", "mkdir out.mkv", 1, "cannot write 'out.mkv': Is a directory"},
        {"--audio out.wav", "mkdir out.wav", 1, "cannot write 'out.wav': Is a directory"},
        {"--raw out.rgb", "mkdir out.rgb", 1, "cannot write 'out.rgb': Is a directory"},
        {"--video missing/show.mkv", "", 1,
         "cannot write 'missing/show.mkv': No such file or directory"},
        {"--audio missing/a.wav", "", 1, "cannot write 'missing/a.wav': No such file or directory"},
        {"--raw missing/x.rgb", "", 1, "cannot write 'missing/x.rgb': No such file or directory"},
        {"--png missing/frames", "", 1,
         "cannot write PNG files into 'missing/frames': No such file or directory"},
        {"--png file.txt", "echo kept > file.txt", 1,
         "cannot write PNG files into 'file.txt': Not a directory"},
        // An earlier file under a name is left as it was when another output fails.
        {"--raw old.rgb --audio missing/a.wav", "echo kept > old.rgb", 1,
         "cannot write 'missing/a.wav': No such file or directory"},
        {"--png frames --video missing/show.mkv", "", 1, "cannot write 'missing/show.mkv'"},
        // No ffmpeg to be found.
        {"--video show.mp4", "", 1, "ffmpeg not found", "env PATH=/nonexistent"},
        // A folder that may not be written (root may write anywhere: then the case is left out).
        {"--video ro/show.mkv", "mkdir ro && chmod 555 ro", 1,
         "cannot write 'ro/show.mkv': Permission denied"},
        {"--png ro/frames", "mkdir ro && chmod 555 ro", 1,
         "cannot write PNG files into 'ro/frames': Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        if (std::string(c.setup).find("chmod") != std::string::npos && geteuid() == 0) continue;
        const TempDir dir(false);
        const CaptureRun run = run_capture_in(dir.path(), "", false, c.setup, c.extra, c.prefix);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err.rfind(std::string("three-capture: ") + c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        // The show never ran, and nothing was made or changed.
        std::set<std::string> made;
        if (std::string(c.setup).find("mkdir ") == 0)
            made.insert(std::string(c.setup).substr(6, std::string(c.setup).find(' ', 6) - 6));
        for (const char* name : {"file.txt", "old.rgb"}) {
            if (std::string(c.setup).find(name) == std::string::npos) continue;
            made.insert(name);
            EXPECT_EQ(read_text_file(dir.file(name)), "kept\n");
        }
        EXPECT_EQ(entries(dir.path()), made);
    }
}

// An output named by a symbolic link is written into the file the link points to (a new one, or
// one from before), and the link stays a link.
TEST(CaptureOutputs, AnOutputThroughALinkKeepsTheLink) {
    struct Case {
        const char* output;
        const char* target;  // the link's, from the test's folder
        bool needs_ffmpeg = false;
    };
    const Case cases[] = {
        {"--raw", "kept/frames.rgb"},
        {"--audio", "kept/music.wav"},
        {"--raw", "new/frames.rgb"},
        {"--video", "kept/show.mkv", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + c.target);
        if (c.needs_ffmpeg && !have_ffmpeg()) continue;
        const TempDir dir(false);
        std::filesystem::create_directory(dir.file("kept"));
        std::filesystem::create_directory(dir.file("new"));
        write_text_file(dir.file("kept/frames.rgb"), "earlier");
        write_text_file(dir.file("kept/music.wav"), "earlier");
        write_text_file(dir.file("kept/show.mkv"), "earlier");
        // A video's container goes by the name given.
        const std::string link = c.needs_ffmpeg ? "link.mkv" : "link";
        std::filesystem::create_symlink(c.target, dir.file(link));
        const CaptureRun run = run_capture_in(dir.path(), kShortScript, false, kLinkData,
                                              std::string(c.output) + " " + link);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link)));
        EXPECT_EQ(std::filesystem::read_symlink(dir.file(link)), c.target);
        EXPECT_GT(std::filesystem::file_size(dir.file(c.target)), 1000u);
        const std::string folder = std::string(c.target).substr(0, 4);
        EXPECT_EQ(entries(dir.file(folder)).size(), folder == "kept" ? 3u : 1u)
            << "a temporary was left";
    }
}

// Two names that are one file, one of them an output: the other would be overwritten (an output,
// the key script, the show's own DATA files or its log). Refused before the show, in one line
// naming both, and nothing is made or changed: by the file's identity where it exists, by where
// it would be made where it does not.
TEST(CaptureOutputs, AnOutputIsNeverAnotherOutputOrAnInput) {
    struct Case {
        const char* extra;
        const char* message;  // the line after "three-capture: "
        const char* setup = "";
    };
    const Case cases[] = {
        {"--raw x --audio x", "--raw 'x' and --audio 'x' are one file"},
        {"--raw x.mkv --video x.mkv", "--raw 'x.mkv' and --video 'x.mkv' are one file"},
        {"--keys k.txt --raw k.txt", "--keys 'k.txt' and --raw 'k.txt' are one file"},
        {"--keys k.txt --audio hard.txt", "--keys 'k.txt' and --audio 'hard.txt' are one file",
         "ln k.txt hard.txt &&"},
        {"--raw DATA/PIC/LOGO.BMP", "--raw 'DATA/PIC/LOGO.BMP' and the show's file"},
        {"--audio DATA/three.xm", "--audio 'DATA/three.xm' and the show's file"},
        {"--raw Error.log", "--raw 'Error.log' and the show's log 'Error.log' are one file"},
        {"--raw error.log", "--raw 'error.log' and the show's log 'error.log' are one file",
         "echo old log > error.log &&"},
        {"--raw ./x --png x", "--raw './x' and --png 'x' are one file"},
        {"--raw here/x --audio x", "--raw 'here/x' and --audio 'x' are one file",
         "ln -s . here &&"},
        {"--raw link --audio x", "--raw 'link' and --audio 'x' are one file", "ln -s x link &&"},
        {"--png png --keys png/frame_00001.png",
         "--keys 'png/frame_00001.png' is a frame that --png 'png' writes",
         "mkdir png && echo '30 press esc' > png/frame_00001.png &&"},
        // A frame is an output whether its folder exists or not, whatever spelling or link
        // reaches it, and a frame that is there already writes where it leads.
        {"--png q --audio q/frame_00004.png",
         "--audio 'q/frame_00004.png' is a frame that --png 'q' writes"},
        {"--png q/ --audio q//./frame_123456.png",
         "--audio 'q//./frame_123456.png' is a frame that --png 'q/' writes"},
        {"--png p --raw lk", "--raw 'lk' is a frame that --png 'p' writes",
         "mkdir p && ln -s p/frame_00003.png lk &&"},
        {"--png p/. --raw lk/frame_00003.png",
         "--raw 'lk/frame_00003.png' is a frame that --png 'p/.' writes",
         "mkdir p && ln -s p lk &&"},
        {"--keys keys.txt --png p", "--keys 'keys.txt' is a frame that --png 'p' writes",
         "mkdir p && mv k.txt p/frame_00000.png && ln -s p/frame_00000.png keys.txt &&"},
        {"--png p --raw mine.txt", "--raw 'mine.txt' and --png 'p/frame_00001.png' are one file",
         "mkdir p && echo mine > mine.txt && ln -s ../mine.txt p/frame_00001.png &&"},
        {"--png p", "the show's file './DATA/PIC/LOGO.BMP' is a frame that --png 'p' writes",
         "mkdir p && mv DATA/PIC/LOGO.BMP p/frame_00002.png && "
         "ln -s ../../p/frame_00002.png DATA/PIC/LOGO.BMP &&"},
        // Two frames that lead to one file: the later would replace the earlier.
        {"--png p", "--png 'p/frame_00001.png' and --png 'p/frame_00004.png' are one file",
         "mkdir p && echo mine > mine.txt && ln -s ../mine.txt p/frame_00004.png && "
         "ln -s ../mine.txt p/frame_00001.png &&"},
        // The folder itself, in another spelling.
        {"--png q/ --raw q", "--raw 'q' and --png 'q/' are one file"},
        {"--png q/. --raw q", "--raw 'q' and --png 'q/.' are one file"},
        // Standard output, when it is a file, is compared like any name.
        {"--raw - --audio x > x", "--audio 'x' and standard output (--raw -) are one file",
         "touch x &&"},
        {"--keys k.txt --raw - >> k.txt",
         "--keys 'k.txt' and standard output (--raw -) are one file"},
        {"--raw - 1<> DATA/three.xm",
         "standard output (--raw -) and the show's file './DATA/three.xm' are one file"},
        // The show's log may not lead to one of its files either.
        {"", "the show's file './DATA/PIC/LOGO.BMP' and the show's log 'Error.log' are one file",
         "ln -s DATA/PIC/LOGO.BMP Error.log &&"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        const TempDir dir(false);
        const std::string setup = "cd '" + dir.path() +
                                  "' && cp -r '" THREE_DATA_DIR
                                  "' DATA && echo '30 press esc' > k.txt && " +
                                  std::string(c.setup) + " true";
        ASSERT_EQ(std::system(setup.c_str()), 0);
        const auto before = tree(dir.path());
        const CaptureRun run = run_capture_in(dir.path(), "", false, "", c.extra);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err.rfind(std::string("three-capture: ") + c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(tree(dir.path()) == before) << "something was made or changed";
    }
}

// On a disk whose names ignore case (FAT, as Windows has it), names that differ only in case are
// one file: existing ones, new ones, the show's DATA and log, and the frames of --png. Names that
// differ otherwise are still two, and the frames go in where the disk has no hard links.
TEST(CaptureOutputs, NamesThatDifferInCaseAreOneFileWhereTheDiskIgnoresCase) {
    struct Case {
        const char* extra;
        const char* message;  // after "three-capture: "; "" for a run that must succeed
        const char* setup = "";
    };
    const Case cases[] = {
        {"--raw X.raw --audio x.raw", "--raw 'X.raw' and --audio 'x.raw' are one file"},
        {"--keys k.txt --raw K.TXT", "--keys 'k.txt' and --raw 'K.TXT' are one file"},
        {"--raw data/pic/logo.bmp",
         "--raw 'data/pic/logo.bmp' and the show's file './DATA/PIC/LOGO.BMP' are one file"},
        {"--raw error.log", "--raw 'error.log' and the show's log 'Error.log' are one file"},
        {"--png P --audio p/Frame_00001.PNG",
         "--audio 'p/Frame_00001.PNG' is a frame that --png 'P' writes"},
        {"--png p --raw P", "--raw 'P' and --png 'p' are one file"},
        {"--png P --keys p/FRAME_00002.PNG",
         "--keys 'p/FRAME_00002.PNG' is a frame that --png 'P' writes",
         "mkdir p && cp k.txt p/frame_00002.png &&"},
        {"--keys k.txt --raw x.raw --audio y.raw --png frames", "",
         "mkdir frames && echo earlier > frames/frame_00000.png &&"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        const TempDir dir(false);
        FatDisk disk(dir.file("fat"), dir.file("fat.img"));
        if (!disk.made()) GTEST_SKIP() << "no FAT disk to mount (needs root, FUSE and fusefat)";
        const std::string fat = dir.file("fat");
        const std::string setup = "cd '" + fat +
                                  "' && cp -r '" THREE_DATA_DIR
                                  "' DATA && echo '30 press esc' > k.txt && " +
                                  std::string(c.setup) + " true";
        ASSERT_EQ(std::system(setup.c_str()), 0);
        const auto before = tree(fat);
        const CaptureRun run = run_capture_in(fat, "", false, "", c.extra);
        if (c.message[0] == '\0') {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(entries(fat + "/frames").size(), 31u);
            EXPECT_TRUE(is_png(fat + "/frames/frame_00000.png"));
            EXPECT_EQ(std::filesystem::file_size(fat + "/x.raw"), 31 * kFrameBytes);
            continue;
        }
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err, std::string("three-capture: ") + c.message + "\n");
        EXPECT_TRUE(tree(fat) == before) << "something was made or changed";
    }
}

// A write that fails halfway (here: files may not grow beyond 10 KiB, as on a full disk) leaves
// nothing under the output's name, and the failure is told in one line of its own after the
// show's text.
TEST(CaptureOutputs, AWriteThatFailsLeavesNothingUnderTheName) {
    struct Case {
        const char* extra;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"--raw frames.rgb", "frames.rgb", "writing 'frames.rgb' failed: File too large"},
        {"--png png", "png", "writing PNG files into 'png' failed: File too large"},
        {"--audio music.wav", "music.wav", "writing 'music.wav' failed: File too large"},
        {"--video show.mkv", "show.mkv", "ffmpeg failed to encode 'show.mkv'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        if (std::string(c.extra).find("video") != std::string::npos && !have_ffmpeg()) continue;
        const TempDir dir(false);
        // The limit holds for ffmpeg too; the signal it would send is ignored, so that the write
        // fails instead.
        const CaptureRun run = run_capture_in(dir.path(), kShortScript, false, kLinkData, c.extra,
                                              "ulimit -f 20; trap '' XFSZ;");
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, greeting_block()) << "the show ran to its end";
        const std::string line = std::string("  \nthree-capture: ") + c.message + "\n";
        ASSERT_GE(run.err.size(), line.size());
        EXPECT_EQ(run.err.substr(run.err.size() - line.size()), line) << run.err;
        EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"DATA", "Error.log"}));
    }
}

// A full disk is told as such, for every output (ffmpeg's own words are looked at for the video),
// and leaves nothing on it.
TEST(CaptureOutputs, AFullDiskIsToldAsSuch) {
    struct Case {
        const char* output;
        const char* name;
        const char* message;
        bool needs_ffmpeg = false;
    };
    const Case cases[] = {
        {"--raw", "frames.rgb", "writing 'disk/frames.rgb' failed: No space left on device"},
        {"--audio", "music.wav", "writing 'disk/music.wav' failed: No space left on device"},
        {"--video", "show.mkv", "ffmpeg failed to encode 'disk/show.mkv': No space left on device",
         true},
        {"--video", "show.mp4", "ffmpeg failed to encode 'disk/show.mp4': No space left on device",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_ffmpeg && !have_ffmpeg()) continue;
        const TempDir dir(false);
        const SmallDisk disk(dir.file("disk"), 128);
        if (!disk.made()) GTEST_SKIP() << "no small file system to fill (needs root and mount)";
        const CaptureRun run = run_capture_in(dir.path(), "200 press esc\n", false, kLinkData,
                                              std::string(c.output) + " disk/" + c.name);
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string line = std::string("three-capture: ") + c.message + "\n";
        ASSERT_GE(run.err.size(), line.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - line.size()), line) << run.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("disk")));
    }
}

// The log as far as the show has written it, when it holds at least its banner.
bool log_begun(const TempDir& dir) {
    return read_text_file(dir.file("Error.log")).size() >= kLogBanner.size();
}

// SIGINT, SIGTERM or SIGHUP in the middle of a capture: ffmpeg is stopped, every temporary and
// everything the capture made is removed, an earlier file under a requested name stays as it
// was, Error.log keeps what the show wrote, and the capture says so in one line and exits with
// 128 + the signal's number.
TEST(CaptureOutputs, ASignalLeavesNothingButTheLog) {
    struct Case {
        const char* kind;
        std::vector<std::string> args;
        int signal_number;
        bool needs_ffmpeg = false;
    };
    const Case cases[] = {
        {"raw frames", {"--raw", "frames.rgb"}, SIGINT},
        {"PNG files", {"--png", "png", "--scale", "3"}, SIGTERM},
        {"sound track", {"--audio", "music.wav"}, SIGHUP},
        {"lossless video", {"--video", "show.mkv"}, SIGINT, true},
        {"H.264 video", {"--video", "show.mp4"}, SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        if (c.needs_ffmpeg && !have_ffmpeg()) continue;
        const TempDir dir(false), side(false);
        std::filesystem::create_directory_symlink(THREE_DATA_DIR, dir.file("DATA"));
        write_text_file(dir.file("frames.rgb"), "kept");
        const std::set<std::string> before = entries(dir.path());
        const pid_t pid =
            start_capture_in(dir.path(), c.args, side.file("out.txt"), side.file("err.txt"));
        ASSERT_GT(pid, 0);
        // Once the show has begun and the output's temporary is there, the capture is mid-run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(log_begun(dir) && entries(dir.path()).size() > before.size() + 1) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(kill(pid, c.signal_number), 0);
        EXPECT_EQ(wait_capture(pid), 128 + c.signal_number) << read_text_file(side.file("err.txt"));
        const std::string err = read_text_file(side.file("err.txt"));
        EXPECT_EQ(err.substr(err.size() - std::min<std::size_t>(err.size(), 28)),
                  "\nthree-capture: interrupted\n");
        std::set<std::string> left = before;
        left.insert("Error.log");
        EXPECT_EQ(entries(dir.path()), left);
        EXPECT_EQ(read_text_file(dir.file("frames.rgb")), "kept");
        EXPECT_EQ(read_text_file(dir.file("Error.log")), kLogBanner) << "the log as written";
    }
}

// A stop signal before the show, while the key script is still being read (from a named pipe
// whose writer has opened it and not written yet), ends the capture as any stop does: 128 + the
// signal's number, the one line, nothing made.
TEST(CaptureOutputs, AStopSignalBeforeTheShowExitsAsAnyStopDoes) {
    const TempDir dir(false), side(false);
    std::filesystem::create_directory_symlink(THREE_DATA_DIR, dir.file("DATA"));
    ASSERT_EQ(mkfifo(dir.file("keys").c_str(), 0600), 0);
    const std::set<std::string> before = entries(dir.path());
    const pid_t pid = start_capture_in(dir.path(), {"--keys", "keys", "--raw", "frames.rgb"},
                                       side.file("out.txt"), side.file("err.txt"));
    ASSERT_GT(pid, 0);
    // Opens once the capture has the pipe open for reading.
    const int writer = open(dir.file("keys").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const int status = wait_capture(pid);
    close(writer);
    EXPECT_EQ(status, 128 + SIGTERM) << "1000 + n: ended by signal n's default action";
    EXPECT_EQ(read_text_file(side.file("err.txt")), "three-capture: interrupted\n");
    EXPECT_EQ(entries(dir.path()), before);
}

// A reader of --raw - that goes away ends the capture at once, quietly, with the cleanup of a
// signal: nothing is left of the other outputs, and Error.log keeps what the show wrote.
TEST(CaptureOutputs, AClosedPipeOnStandardOutputEndsTheCapture) {
    const TempDir dir(false);
    const std::string command = "cd '" + dir.path() + "' && " + kLinkData + " && ('" +
                                THREE_CAPTURE_PATH +
                                "' --data . --raw - --audio music.wav 2>err.txt; echo $? "
                                ">status.txt) | head -c 100000 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_text_file(dir.file("status.txt")), "141\n") << "128 + SIGPIPE";
    EXPECT_EQ(read_text_file(dir.file("err.txt")), "") << "quietly, and before the show's end";
    EXPECT_EQ(read_text_file(dir.file("Error.log")), kLogBanner);
    EXPECT_EQ(entries(dir.path()),
              (std::set<std::string>{"DATA", "Error.log", "err.txt", "status.txt"}));
}

}  // namespace
