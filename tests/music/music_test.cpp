// The music: the kit over libopenmpt on the headless host's silent device, the show's start
// and stop, the offline WAV render and three-capture's --audio option.
#include "music/music.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "hosts/capture/capture.h"
#include "hosts/capture/music_capture.h"
#include "hosts/capture/rerun.h"
#include "kit/music/music_kit.h"
#include "kit/openmpt/music_core.h"
#include "music/music_helpers.h"
#include "music/xm_fixture.h"
#include "platform/music_player.h"
#include "support/capture_run.h"
#include "support/temp_dir.h"

namespace {

using music_test::first_sound;
using music_test::last_sound;

constexpr int64_t kRate = kSoundSampleRate;

// Mixes `frames` frames in chunks of `chunk`, as an output's callback would. Every sample starts
// out as a marker value, so a chunk that is not filled completely shows.
std::vector<int16_t> mix(int64_t frames, uint32_t chunk = 1000) {
    std::vector<int16_t> out(static_cast<std::size_t>(frames) * 2, 0x5A5A);
    for (int64_t at = 0; at < frames; at += chunk) {
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(chunk, frames - at));
        music_core_mix(out.data() + at * 2, n);
    }
    return out;
}

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// The samples of a canonical 16-bit stereo WAV file, after checking its header.
std::vector<int16_t> wav_samples(const std::vector<uint8_t>& wav) {
    std::vector<int16_t> samples;
    EXPECT_GE(wav.size(), 44u);
    if (wav.size() < 44) return samples;
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1);       // integer PCM
    EXPECT_EQ(le16(wav, 22), 2);       // stereo
    EXPECT_EQ(le32(wav, 24), 48000u);  // sample rate
    EXPECT_EQ(le32(wav, 28), 192000u);
    EXPECT_EQ(le16(wav, 32), 4);
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
        samples.push_back(static_cast<int16_t>(le16(wav, i)));
    return samples;
}

// Every test starts with the kit fresh and leaves it closed, with all it loaded freed.
class MusicKit : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory("DATA"); }
    void TearDown() override {
        for (void* m : loaded) music_kit_free_module(m);
        music_kit_close();
        music_module = nullptr;
    }
    // Loads a module and waits for its decode, so that it plays from the first mix on.
    void* load(const char* dos_name) {
        void* m = music_kit_load_module(dos_name);
        if (m != nullptr) loaded.push_back(m);
        music_core_finish_decoding();
        return m;
    }
    void start_kit() {
        ASSERT_EQ(music_kit_startup(), 1);
        ASSERT_EQ(music_kit_initialise(), 1);
        ASSERT_EQ(music_core_device(), MusicDevice::silent);
    }
    void write_module(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(xm_fixture::write_file(dir.file(name), bytes));
    }

    TempDir dir;
    std::vector<void*> loaded;
};

const int64_t kSongFrames = std::llround(8 * xm_fixture::kSecondsPerRow * kRate);

TEST_F(MusicKit, PlayOnceEndsInSilenceAndLoopingKeepsPlaying) {
    struct Case {
        int32_t loop;
        bool sound_after_song;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.loop);
        start_kit();
        write_module("DATA/three.xm", xm_fixture::make_module());
        void* m = load("DATA\\three.xm");
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(music_kit_play_module(m, c.loop), 1);
        EXPECT_EQ(music_kit_current(), m);

        // Three song lengths, mixed in chunks that do not line up with the song's end.
        const std::vector<int16_t> out = mix(3 * kSongFrames, 1000);
        EXPECT_EQ(first_sound(out), 0);
        // The note rings to the last row.
        EXPECT_NE(first_sound(out, kSongFrames - kRate / 50), -1);
        EXPECT_LT(first_sound(out, kSongFrames - kRate / 50), kSongFrames);
        if (c.sound_after_song) {
            EXPECT_GT(last_sound(out), 3 * kSongFrames - kRate / 50);
        } else {
            EXPECT_LE(last_sound(out), kSongFrames);
            EXPECT_GT(last_sound(out), kSongFrames - kRate / 50);
            // Playing again starts from the first order.
            ASSERT_EQ(music_kit_play_module(m, 0), 1);
            EXPECT_EQ(first_sound(mix(kRate / 10)), 0);
        }
        ASSERT_EQ(music_kit_free_module(m), 1);
        loaded.clear();
        EXPECT_EQ(music_kit_current(), nullptr);
        EXPECT_EQ(music_kit_close(), 1);
    }
}

TEST_F(MusicKit, BadModulesAreSkippedSilently) {
    const std::vector<uint8_t> good = xm_fixture::make_module();
    std::mt19937 random(1999);
    std::vector<uint8_t> noise(4096);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    // The signature, then the noise (copied into place: g++ 12 warns falsely about an insert at
    // the end at -O3).
    std::vector<uint8_t> signed_noise(16 + noise.size());
    std::copy(good.begin(), good.begin() + 16, signed_noise.begin());
    std::copy(noise.begin(), noise.end(), signed_noise.begin() + 16);
    std::vector<uint8_t> unsigned_module = good;
    unsigned_module[9] = 'm';  // "Extended module:" is not the signature
    const std::vector<uint8_t> protracker = xm_fixture::make_protracker_module();
    std::vector<uint8_t> header_only(good.begin(), good.begin() + 60);
    std::vector<uint8_t> cut_sample(good.begin(), good.end() - 10);
    std::vector<uint8_t> signature_only(good.begin(), good.begin() + 16);
    const std::vector<uint8_t> empty;

    enum Expect { kNull, kLoads, kEither };
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;  // null: no file
        Expect expect;
    };
    const Case cases[] = {
        {"missing file", nullptr, kNull},
        {"empty file", &empty, kNull},
        {"no signature", &unsigned_module, kNull},
        {"another tracker's format", &protracker, kNull},
        {"signature only", &signature_only, kNull},
        {"signature then random bytes", &signed_noise, kEither},
        {"header without the rest", &header_only, kEither},
        {"sample data cut short", &cut_sample, kEither},
        {"good module", &good, kLoads},
    };
    start_kit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("DATA/three.xm");
        if (c.bytes != nullptr) write_module("DATA/three.xm", *c.bytes);

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        void* m = load("DATA\\three.xm");
        const int32_t played = music_kit_play_module(m, 0);
        const std::vector<int16_t> out = mix(kRate / 2);
        const std::string printed =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

        EXPECT_EQ(printed, "");
        if (c.expect != kEither) {
            EXPECT_EQ(m != nullptr, c.expect == kLoads);
        }
        EXPECT_EQ(played, m != nullptr ? 1 : 0);
        // Whatever happened, the whole buffer was written.
        EXPECT_EQ(std::count(out.begin(), out.end(), int16_t{0x5A5A}), 0);
        if (m == nullptr) {
            EXPECT_EQ(first_sound(out), -1);
        } else {
            EXPECT_EQ(music_kit_free_module(m), 1);
        }
        loaded.clear();
    }
}

TEST_F(MusicKit, FileSizeCapIsSixtyFourMebibytes) {
    start_kit();
    struct Case {
        std::uintmax_t size;
        bool loads;
    };
    for (const Case c : {Case{kMusicMaxFileBytes, true}, Case{kMusicMaxFileBytes + 1, false}}) {
        SCOPED_TRACE(c.size);
        write_module("DATA/three.xm", xm_fixture::make_module());
        std::filesystem::resize_file(dir.file("DATA/three.xm"), c.size);  // padded with zeros
        void* m = load("DATA\\three.xm");
        EXPECT_EQ(m != nullptr, c.loads);
        if (m != nullptr) {
            EXPECT_EQ(music_kit_free_module(m), 1);
        }
        loaded.clear();
    }
}

TEST_F(MusicKit, HandlesAreCheckedAndFreeingStopsTheMixer) {
    write_module("DATA/three.xm", xm_fixture::make_module());
    void* m = load("DATA\\three.xm");
    ASSERT_NE(m, nullptr);
    // Nothing plays before initialise, nor a handle the kit did not give out.
    EXPECT_EQ(music_kit_play_module(m, 0), 0);
    start_kit();
    int not_a_module = 0;
    EXPECT_EQ(music_kit_play_module(nullptr, 0), 0);
    EXPECT_EQ(music_kit_play_module(&not_a_module, 0), 0);
    EXPECT_EQ(music_kit_free_module(&not_a_module), 0);
    EXPECT_EQ(music_kit_free_module(nullptr), 0);

    // A second module replaces the first; freeing the one that plays silences the mixer.
    void* second = load("DATA\\three.xm");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(music_kit_play_module(m, 0), 1);
    ASSERT_EQ(music_kit_play_module(second, 0), 1);
    EXPECT_EQ(music_kit_current(), second);
    EXPECT_EQ(first_sound(mix(kRate / 10)), 0);
    EXPECT_EQ(music_kit_free_module(second), 1);
    EXPECT_EQ(music_kit_free_module(second), 0);
    EXPECT_EQ(music_kit_current(), nullptr);
    EXPECT_EQ(first_sound(mix(kRate / 10)), -1);

    // Close gives the device back once; afterwards nothing plays until the next initialise.
    EXPECT_EQ(music_kit_close(), 1);
    EXPECT_EQ(music_kit_close(), 0);
    EXPECT_EQ(music_core_device(), MusicDevice::none);
    EXPECT_EQ(music_kit_play_module(m, 0), 0);
    EXPECT_EQ(music_kit_free_module(m), 1);
    loaded.clear();
}

// The decode runs beside the caller: a play asked for meanwhile starts when it is done, from the
// first order, and a free waits for it.
TEST_F(MusicKit, ModuleStillDecodingStartsPlayingOnceDecoded) {
    start_kit();
    write_module("DATA/three.xm", xm_fixture::make_slow_module());
    void* m = music_kit_load_module("DATA\\three.xm");
    ASSERT_NE(m, nullptr);
    loaded.push_back(m);
    EXPECT_TRUE(music_core_decoding()) << "load returned before the decode was done";
    EXPECT_EQ(music_kit_play_module(m, 0), 1);
    EXPECT_EQ(music_kit_current(), m);
    const bool still_decoding = music_core_decoding();
    const std::vector<int16_t> before = mix(kRate / 100);
    if (still_decoding) {
        EXPECT_EQ(first_sound(before), -1) << "nothing to mix before the decode is done";
    }
    music_core_finish_decoding();
    EXPECT_FALSE(music_core_decoding());
    EXPECT_EQ(first_sound(mix(kRate / 10)), 0);

    // Loaded again and freed at once: the free waits for the decode and gives the slot back.
    void* again = music_kit_load_module("DATA\\three.xm");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(music_kit_free_module(again), 1);
    EXPECT_EQ(music_kit_free_module(again), 0);
}

// A pause holds the song where it stands: the mixer is silent meanwhile and goes on from there.
TEST_F(MusicKit, PauseSilencesAndHoldsThePosition) {
    start_kit();
    write_module("DATA/three.xm", xm_fixture::make_module(64));
    void* m = load("DATA\\three.xm");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(music_kit_play_module(m, 0), 1);
    mix(kRate / 2);
    const double at = music_core_position();
    EXPECT_NEAR(at, 0.5, 0.01);
    music_core_set_paused(true);
    EXPECT_EQ(first_sound(mix(kRate)), -1);
    EXPECT_DOUBLE_EQ(music_core_position(), at);
    music_core_set_paused(false);
    EXPECT_EQ(first_sound(mix(kRate / 10)), 0);
    EXPECT_NEAR(music_core_position(), at + 0.1, 0.01);
}

// A position counts from the song's start, also after the song has ended; a new play starts from
// the first order again.
TEST_F(MusicKit, PositionIsSetInSecondsFromTheStart) {
    start_kit();
    write_module("DATA/three.xm", xm_fixture::make_module(64));  // 7.68 s
    void* m = load("DATA\\three.xm");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(music_kit_play_module(m, 0), 1);
    struct Step {
        double seconds;
        bool sound;
    };
    for (const Step step :
         {Step{3.0, true}, Step{100.0, false}, Step{1.0, true}, Step{7.5, true}, Step{0.0, true}}) {
        SCOPED_TRACE(step.seconds);
        music_core_set_position(step.seconds);
        // The song stands at a row: within a row's time of the seconds asked for.
        if (step.sound) {
            EXPECT_NEAR(music_core_position(), step.seconds, xm_fixture::kSecondsPerRow);
        }
        EXPECT_EQ(first_sound(mix(kRate / 10)) == 0, step.sound);
    }
    mix(kRate * 8);  // to the song's end and beyond
    EXPECT_EQ(first_sound(mix(kRate / 10)), -1);
    music_core_set_position(2.0);
    EXPECT_EQ(first_sound(mix(kRate / 10)), 0) << "the ended song did not come back";
    ASSERT_EQ(music_kit_play_module(m, 0), 1);
    EXPECT_NEAR(music_core_position(), 0.0, 0.01);
}

TEST_F(MusicKit, PositionSetDuringTheDecodeIsWhereItStarts) {
    start_kit();
    write_module("DATA/three.xm", xm_fixture::make_slow_module());
    void* m = music_kit_load_module("DATA\\three.xm");
    ASSERT_NE(m, nullptr);
    loaded.push_back(m);
    ASSERT_EQ(music_kit_play_module(m, 0), 1);
    music_core_set_position(2.0);
    music_core_finish_decoding();
    EXPECT_NEAR(music_core_position(), 2.0, xm_fixture::kSecondsPerRow);
}

// What a seeking player's runs do in turn: the show's reset frees the module and closes the kit,
// and the next run initialises it and loads the same file again.
TEST_F(MusicKit, KeptAcrossRunsTheDeviceAndTheDecodeAreTakenUpAgain) {
    music_kit_keep_across_runs(true);
    start_kit();
    write_module("DATA/three.xm", xm_fixture::make_module(64));
    void* m = load("DATA\\three.xm");
    ASSERT_NE(m, nullptr);
    loaded.clear();  // freed by hand below
    ASSERT_EQ(music_kit_play_module(m, 0), 1);
    EXPECT_EQ(music_kit_free_module(m), 1);
    EXPECT_EQ(music_kit_close(), 1);
    EXPECT_EQ(music_core_device(), MusicDevice::silent) << "the device was given back";
    EXPECT_EQ(music_kit_play_module(m, 0), 0) << "a freed handle still plays";
    EXPECT_EQ(music_kit_free_module(m), 0);

    start_kit();
    void* again = music_kit_load_module("DATA\\three.xm");
    EXPECT_EQ(again, m);
    EXPECT_FALSE(music_core_decoding()) << "the same bytes were decoded again";
    ASSERT_EQ(music_kit_play_module(again, 0), 1);
    EXPECT_EQ(first_sound(mix(kRate / 10)), 0);

    // Other bytes under the same name are decoded as usual.
    EXPECT_EQ(music_kit_free_module(again), 1);
    EXPECT_EQ(music_kit_close(), 1);
    start_kit();
    write_module("DATA/three.xm", xm_fixture::make_slow_module());
    void* other = music_kit_load_module("DATA\\three.xm");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(music_core_decoding());
    EXPECT_EQ(music_kit_free_module(other), 1);
    EXPECT_EQ(music_kit_close(), 1);

    // Turned off, the kit gives back what it kept.
    music_kit_keep_across_runs(false);
    EXPECT_EQ(music_core_device(), MusicDevice::none);
}

TEST_F(MusicKit, ShowStartsTheModuleAndStopsIt) {
    struct Case {
        const char* file;  // where the module is, or null for none
        bool plays;
    };
    const Case cases[] = {
        {"DATA/three.xm", true},
        {"DATA/THREE.XM", true},  // names match ignoring case, as on DOS
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "no module");
        std::filesystem::remove_all("DATA");
        std::filesystem::create_directory("DATA");
        if (c.file != nullptr) write_module(c.file, xm_fixture::make_module());

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        music_start();
        music_core_finish_decoding();
        const std::vector<int16_t> out = mix(kRate / 10);
        const std::string printed =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "");
        EXPECT_EQ(music_core_device(), MusicDevice::silent);
        EXPECT_EQ(music_module != nullptr, c.plays);
        EXPECT_EQ(music_kit_current(), music_module);
        EXPECT_EQ(first_sound(out) == 0, c.plays);

        music_stop();
        EXPECT_EQ(music_kit_current(), nullptr);
        EXPECT_EQ(music_core_device(), MusicDevice::none);
        EXPECT_EQ(music_kit_free_module(music_module), 0);  // already freed
    }
}

// A run that no one hears takes the module without decoding it: the load still checks what it
// always does (a file that is there, not too large, with the XM signature), and the module
// "plays" unheard.
TEST_F(MusicKit, ModulesTakenWithoutDecodingStillCheckTheFile) {
    start_kit();
    write_module("DATA/three.xm", xm_fixture::make_module());
    std::vector<uint8_t> unsigned_module = xm_fixture::make_module();
    unsigned_module[0] = 'X';
    write_module("DATA/other.xm", unsigned_module);
    music_core_set_decoding(false);
    void* m = music_kit_load_module("DATA\\three.xm");
    EXPECT_FALSE(music_core_decoding()) << "nothing is decoded";
    void* refused = music_kit_load_module("DATA\\other.xm");
    void* missing = music_kit_load_module("DATA\\none.xm");
    music_core_set_decoding(true);
    ASSERT_NE(m, nullptr);
    loaded.push_back(m);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(missing, nullptr);
    ASSERT_EQ(music_kit_play_module(m, 0), 1);
    EXPECT_EQ(music_kit_current(), m);
    EXPECT_EQ(first_sound(mix(kRate / 10)), -1);
}

// A sound track rendered by three-capture's track writer into a WAV file (and the pipe `pipe_fd`
// when not -1), `frames` long. `steps` lets the render go that far at a time before the end is
// known, as a capture does frame by frame. The WAV file's bytes, or none when it failed.
std::vector<uint8_t> render_track(const std::string& path, uint64_t frames, uint64_t steps = 0,
                                  int pipe_fd = -1, bool* sound_sent = nullptr) {
    char error[512] = "";
    if (!capture_audio_open(path.c_str(), pipe_fd, error, sizeof error)) {
        ADD_FAILURE() << error;
        return {};
    }
    capture_audio_start();
    for (uint64_t due = steps; steps > 0 && due < frames; due += steps) capture_audio_due(due);
    bool sent = false;
    const bool whole = capture_audio_finish(frames, &sent, error, sizeof error) &&
                       capture_audio_commit(error, sizeof error);
    if (sound_sent != nullptr) *sound_sent = sent;
    EXPECT_TRUE(whole) << error;
    return whole ? read_bytes(path) : std::vector<uint8_t>{};
}

TEST_F(MusicKit, TrackHoldsTheSongAndIsRepeatable) {
    start_kit();
    write_module("DATA/three.xm", xm_fixture::make_module());
    void* m = load("DATA\\three.xm");
    ASSERT_EQ(music_kit_play_module(m, 0), 1);

    const std::vector<uint8_t> wav = render_track(dir.file("first.wav"), 2 * 48000);
    EXPECT_EQ(wav.size(), 44u + 2 * 48000 * 4);
    const std::vector<int16_t> samples = wav_samples(wav);
    EXPECT_EQ(first_sound(samples), 0);
    EXPECT_GT(last_sound(samples), kSongFrames - kRate / 50);
    EXPECT_LE(last_sound(samples), kSongFrames);
    EXPECT_EQ(render_track(dir.file("second.wav"), 2 * 48000), wav);
    // Only the finished files are left, and the live module was not moved on by the render.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
    EXPECT_EQ(first_sound(mix(kRate / 100)), 0);
}

// However the capture paces the render, and wherever the track ends, its samples are those of
// one render of a longer track, up to its end.
TEST_F(MusicKit, TrackIsThePrefixOfOneRenderWhateverThePace) {
    start_kit();
    write_module("DATA/three.xm", xm_fixture::make_module());
    void* m = load("DATA\\three.xm");
    ASSERT_EQ(music_kit_play_module(m, 0), 1);
    const std::vector<int16_t> whole = wav_samples(render_track(dir.file("whole.wav"), 60000));
    ASSERT_EQ(whole.size(), 60000u * 2);
    struct Case {
        uint64_t frames;
        uint64_t steps;
    };
    // Chunk edges of the render (4096 frames) and a capture's steps at 60 and 7 frames a second.
    const Case cases[] = {{0, 0},    {1, 0},       {4095, 0},     {4096, 0},
                          {4097, 0}, {59999, 800}, {12345, 6857}, {60000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames in steps of " << c.steps);
        const std::vector<int16_t> part =
            wav_samples(render_track(dir.file("part.wav"), c.frames, c.steps));
        ASSERT_EQ(part.size(), c.frames * 2);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin()));
    }
}

TEST_F(MusicKit, TrackReachesThePipeAndTheFileAlike) {
    start_kit();
    write_module("DATA/three.xm", xm_fixture::make_module());
    void* m = load("DATA\\three.xm");
    ASSERT_EQ(music_kit_play_module(m, 0), 1);
    // Short enough for the pipe's buffer: nothing needs to read it meanwhile.
    constexpr uint64_t kFrames = 12000;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    bool sent = false;
    const std::vector<int16_t> file =
        wav_samples(render_track(dir.file("both.wav"), kFrames, 1000, fds[1], &sent));
    EXPECT_TRUE(sent);
    std::vector<uint8_t> piped(kFrames * 4 + 1);
    std::size_t got = 0;
    for (ssize_t n; (n = read(fds[0], piped.data() + got, piped.size() - got)) > 0;)
        got += static_cast<std::size_t>(n);
    close(fds[0]);
    ASSERT_EQ(got, kFrames * 4) << "the pipe holds the samples alone, closed at the end";
    std::vector<int16_t> from_pipe;
    for (std::size_t i = 0; i + 1 < got; i += 2)
        from_pipe.push_back(static_cast<int16_t>(piped[i] | (piped[i + 1] << 8)));
    EXPECT_EQ(from_pipe, file);
    EXPECT_EQ(first_sound(file), 0);

    // A pipe whose reader has gone does not stop the file.
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    const auto previous = signal(SIGPIPE, SIG_IGN);
    const std::vector<int16_t> alone =
        wav_samples(render_track(dir.file("alone.wav"), kFrames, 0, fds[1], &sent));
    signal(SIGPIPE, previous);
    EXPECT_FALSE(sent);
    EXPECT_EQ(alone, file);
}

TEST_F(MusicKit, TrackFailuresLeaveNoFile) {
    start_kit();
    char error[256] = "";
    EXPECT_FALSE(
        capture_audio_open(dir.file("no-such-dir/out.wav").c_str(), -1, error, sizeof error));
    EXPECT_EQ(std::string(error).rfind("cannot write '", 0), 0u) << error;
    EXPECT_NE(std::string(error).find("No such file or directory"), std::string::npos) << error;

    // More than a WAV file's 4 GiB; and a file already there under the name stays as it was.
    const std::string kept = dir.file("kept.wav");
    ASSERT_TRUE(xm_fixture::write_file(kept, {1, 2, 3}));
    ASSERT_TRUE(capture_audio_open(kept.c_str(), -1, error, sizeof error)) << error;
    capture_audio_start();
    bool sent = true;
    EXPECT_FALSE(capture_audio_finish(kCaptureAudioMaxFrames + 1, &sent, error, sizeof error));
    EXPECT_EQ(std::string(error).rfind("cannot write '" + kept + "': ", 0), 0u) << error;
    EXPECT_EQ(std::strchr(error, '\n'), nullptr);
    EXPECT_EQ(read_bytes(kept), (std::vector<uint8_t>{1, 2, 3}));

    // Abandoned halfway: the temporary goes.
    ASSERT_TRUE(capture_audio_open(dir.file("dropped.wav").c_str(), -1, error, sizeof error));
    capture_audio_start();
    capture_audio_due(10000);
    capture_audio_abandon();
    // Only DATA and the kept file are left in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// Whether the module was still decoding at each presented frame of an in-process show.
std::vector<bool> decoding_at_present;

void note_decoding(const uint8_t*, int32_t, int32_t) {
    decoding_at_present.push_back(music_core_decoding());
}

// Start-up hands the module to the player and goes on: the first frames are presented while the
// damaged module is still decoding, and the music starts once it is done.
TEST(MusicStart, FirstFramesDoNotWaitForTheDecode) {
    TempDir dir;
    std::filesystem::create_directory("DATA");
    ASSERT_TRUE(xm_fixture::write_file("DATA/three.xm", xm_fixture::make_slow_module()));
    const KeyEvent escape[] = {{3, {0x01}, 1}};
    decoding_at_present.clear();
    decoding_at_present.reserve(16);
    capture_reset_show();
    capture_settings = CaptureSettings{escape, 1, note_decoding, 60, 1};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = demo_main();
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    capture_settings = CaptureSettings{nullptr, 0, nullptr, 60, 1};

    EXPECT_EQ(status, 0);
    ASSERT_EQ(decoding_at_present.size(), 4u) << "Escape after the third frame";
    EXPECT_TRUE(decoding_at_present[0]) << "the first frame waited for the decode";
    music_core_finish_decoding();
    EXPECT_EQ(music_kit_current(), music_module);
    EXPECT_EQ(first_sound(mix(kRate / 10)), 0) << "the play began once the decode was done";
    capture_reset_show();
}

// The track lasts as long as what the show did: here one presented frame at 60 a second and no
// pause, as Escape ended the show.
TEST(CaptureAudio, TrackLastsAsLongAsTheShowSameEveryRun) {
    TempDir dir;
    std::filesystem::create_directory("DATA");
    ASSERT_TRUE(xm_fixture::write_file("DATA/three.xm", xm_fixture::make_module()));
    for (const char* name : {"a.wav", "b.wav"}) {
        const CaptureRun run =
            run_capture_in(dir.path(), "0 press esc\n", false, "", std::string("--audio ") + name);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const std::vector<uint8_t> a = read_bytes(dir.file("a.wav"));
    const std::vector<int16_t> samples = wav_samples(a);
    EXPECT_EQ(samples.size(), std::size_t{800} * 2);  // 1 / 60 s at 48 kHz
    EXPECT_EQ(first_sound(samples), 0);
    EXPECT_EQ(read_bytes(dir.file("b.wav")), a);
}

TEST(CaptureAudio, UnwritableTrackStopsBeforeTheShow) {
    TempDir dir;
    const CaptureRun run = run_capture_in(dir.path(), "", false, "", "--audio no-such-dir/a.wav");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("three-capture: cannot write 'no-such-dir/a.wav': ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Error.log")));  // the show never started
    EXPECT_EQ(run_capture_in(dir.path(), "", false, "", "--audio").status, 2);
}

}  // namespace
