// The window host's sound output on its own: the kit over SDL audio, without a display. SDL picks
// its driver from SDL_AUDIODRIVER, so each case names one: a driver that does not exist and an
// ALSA device that does not exist (both must fall back to the silent device without a word), and
// SDL's "disk" driver, a real output that writes what the callback mixed to a file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "kit/openmpt/music_core.h"
#include "music/music_helpers.h"
#include "music/xm_fixture.h"
#include "platform/music_player.h"
#include "support/temp_dir.h"

// Counts allocations made on a thread that asked for it. Every plain form of new and delete is
// replaced, so that all of them pair malloc with free (also under the sanitizers).
namespace {
thread_local bool counting_allocations = false;
std::atomic<long> allocations{0};

void* counted_malloc(std::size_t size) noexcept {
    if (counting_allocations) ++allocations;
    return std::malloc(size > 0 ? size : 1);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = counted_malloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = counted_malloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted_malloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted_malloc(size);
}
// GCC cannot see through the inlined replacements that these pairs match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using music_test::first_sound;

struct Environment {
    const char* name;
    const char* value;
};

// Sets the variables for the scope of one case and puts the old values back.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::vector<Environment> values) {
        for (const Environment& e : values) {
            const char* old = std::getenv(e.name);
            saved_.push_back({e.name, old != nullptr, old != nullptr ? old : ""});
            setenv(e.name, e.value, 1);
        }
    }
    ~ScopedEnvironment() {
        for (const Saved& s : saved_) {
            if (s.was_set) {
                setenv(s.name.c_str(), s.value.c_str(), 1);
            } else {
                unsetenv(s.name.c_str());
            }
        }
    }

private:
    struct Saved {
        std::string name;
        bool was_set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

// Starts the kit as the show does and plays the fixture from DATA\three.xm in the current
// directory. Returns the module's handle.
void* start_fixture() {
    std::filesystem::create_directory("DATA");
    xm_fixture::write_file("DATA/three.xm", xm_fixture::make_module());
    music_kit_startup();
    music_kit_initialise();
    music_kit_nothing(0);
    void* m = music_kit_load_module("DATA\\three.xm");
    music_kit_play_module(m, 0);
    // The play starts once the module is decoded.
    music_core_finish_decoding();
    return m;
}

TEST(SdlAudio, NoDeviceFallsBackToTheSilentOneQuietly) {
    const std::vector<Environment> cases[] = {
        {{"SDL_AUDIODRIVER", "no-such-driver"}},
        {{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "no-such-device"}},
    };
    for (const std::vector<Environment>& c : cases) {
        SCOPED_TRACE(std::string(c.back().name) + "=" + c.back().value);
        TempDir dir;
        ScopedEnvironment environment(c);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        void* m = start_fixture();
        const MusicDevice device = music_core_device();
        const int32_t freed = music_kit_free_module(m);
        const int32_t closed = music_kit_close();
        const std::string printed =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(device, MusicDevice::silent);
        EXPECT_NE(m, nullptr);
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(printed, "");
    }
}

// Under AddressSanitizer: with a display named (none need answer), the sound set-up ends without a
// leak report (libdbus-1's own is passed over), while a leak of ours is still reported and fails
// the run. Each runs in a process of its own, this program again, as LeakSanitizer looks at exit.
#if defined(__SANITIZE_ADDRESS__)
TEST(SdlAudio, WithADisplayNamedOnlyOurLeaksAreReported) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    const TempDir dir(false);
    const auto run = [&](const std::string& environment, const std::string& test) {
        const std::string command = "env DISPLAY=:99 " + environment + " '" + self +
                                    "' --gtest_filter=" + test + " > '" + dir.file("out.txt") +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("", "SdlAudio.NoDeviceFallsBackToTheSilentOneQuietly"), 0)
        << read_text_file(dir.file("out.txt"));
    EXPECT_EQ(read_text_file(dir.file("out.txt")).find("LeakSanitizer"), std::string::npos);
    EXPECT_NE(run("THREE_LEAK_ON_PURPOSE=1", "SdlAudio.LeaksOnPurpose"), 0);
    EXPECT_NE(read_text_file(dir.file("out.txt")).find("LeakSanitizer: detected memory leaks"),
              std::string::npos)
        << read_text_file(dir.file("out.txt"));
}

// Leaks 1,032 bytes, as libdbus-1 does, from a thread that is gone by the end (so that no stack
// still points at them), after setting the sound up; only when the test above asks for it.
TEST(SdlAudio, LeaksOnPurpose) {
    if (std::getenv("THREE_LEAK_ON_PURPOSE") == nullptr) GTEST_SKIP() << "only when asked for";
    ScopedEnvironment environment(std::vector<Environment>{{"SDL_AUDIODRIVER", "no-such-driver"}});
    void* m = start_fixture();
    std::thread([] {
        static void* volatile lost = nullptr;
        lost = std::malloc(1032);
        std::memset(lost, 1, 1032);
        lost = nullptr;
    }).join();
    music_kit_free_module(m);
    music_kit_close();
}
#endif

// Waits up to 10 seconds for a file to reach `bytes` bytes.
bool wait_for_size(const std::string& path, std::uintmax_t bytes) {
    for (int i = 0; i < 1000; ++i) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size >= bytes) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(SdlAudio, OutputDeviceMixesTheModuleOnItsOwnThread) {
    TempDir dir;
    const std::string raw = dir.file("output.raw");
    ScopedEnvironment environment(
        {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", raw.c_str()}});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    void* m = start_fixture();
    const MusicDevice device = music_core_device();
    // A quarter of a second of output, then the module is freed while the device runs.
    const bool mixed = wait_for_size(raw, 48000);
    const int32_t freed = music_kit_free_module(m);
    const int32_t closed = music_kit_close();
    const std::string printed =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(device, MusicDevice::output);
    EXPECT_TRUE(mixed);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(printed, "");

    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    EXPECT_NE(first_sound(samples), -1);
}

TEST(SdlAudio, ProcessEndsCleanlyWhileTheMusicPlays) {
    // The child is forked here, inside this test's folder, and makes none of its own: a
    // re-executed child would run the test from the top and, ending by exit, leave its folder.
    // Nothing has started a thread yet.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir dir;
    const std::string raw = dir.file("output.raw");
    ScopedEnvironment environment(
        {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", raw.c_str()}});
    // The show never stops the music: the process ends with the callback's thread running.
    EXPECT_EXIT(
        {
            start_fixture();
            wait_for_size(raw, 4096);
            std::exit(music_core_device() == MusicDevice::output ? 0 : 3);
        },
        testing::ExitedWithCode(0), "^$");
}

// What the output's callback runs: no allocation while the song plays, nor in the silence after
// it. (The library itself makes a few bytes' bookkeeping allocation once, in the call that passes
// the song's end; that call is left out of the count.)
TEST(SdlAudio, MixingAllocatesNothing) {
    TempDir dir;
    ScopedEnvironment environment(std::vector<Environment>{{"SDL_AUDIODRIVER", "no-such-driver"}});
    void* m = start_fixture();
    ASSERT_NE(m, nullptr);
    std::vector<int16_t> buffer(1024 * 2);
    const int song_buffers = static_cast<int>(8 * xm_fixture::kSecondsPerRow * 48000 / 1024);
    long during_song = 0;
    long after_song = 0;
    for (int i = 0; i < 3 * song_buffers; ++i) {
        const bool counted = i < song_buffers - 1 || i > song_buffers + 1;
        const long before = allocations.load();
        counting_allocations = counted;
        music_core_mix(buffer.data(), 1024);
        counting_allocations = false;
        (i < song_buffers ? during_song : after_song) += allocations.load() - before;
    }
    EXPECT_EQ(during_song, 0);
    EXPECT_EQ(after_song, 0);
    EXPECT_EQ(first_sound(buffer), -1);  // the last buffer was past the end
    music_kit_free_module(m);
    music_kit_close();
}

}  // namespace
