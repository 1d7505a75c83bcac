// The whole show in this process, driven by fuzzer-chosen key bytes over one of a few DATA sets:
// nothing may crash, read out of bounds or leak, every presented frame is 320 x 240, and an
// Escape forced after frame 150 ends the show there.
//
// Input: one byte choosing the DATA set (bits 1..7) and whether a mouse driver answers (bit 0),
// then triples (frame step, key, how) of at most 64 events before frame 150:
//   frame step: the event comes (step & 15) frames after the one before;
//   how bit 3:  the key byte is sent exactly as it is (prefixes, Pause bytes, anything);
//   otherwise   bit 1 picks one of the show's keys (kShowKeys, key modulo their count) instead
//               of make code key & 0x7F,
//               bit 2 sends it after the 0xE0 prefix, bit 0 makes it a release.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "hosts/capture/capture.h"
#include "hosts/capture/rerun.h"
#include "input/keyboard.h"
#include "music/xm_fixture.h"
#include "scratch_dir.h"

namespace {

constexpr uint32_t kEscapeFrame = 150;
constexpr uint32_t kMaxEvents = 64;
constexpr uint8_t kShowKeyCount = sizeof kShowKeys / sizeof kShowKeys[0];

struct Picture {
    int32_t width;  // 0: no file; -1: a zero-length file
    int32_t height;
    uint16_t bits;
};

// One DATA set: the five pictures in load order, and the module.
struct DataSet {
    Picture pictures[5];
    enum { kNoModule, kModule, kNoiseModule } module;
};

const char* const kPictureFiles[5] = {"DATA/PIC/LOGO.BMP", "DATA/PIC/disturb3.BMP",
                                      "DATA/PIC/drimsel.BMP", "DATA/PIC/testcard.BMP",
                                      "DATA/PIC/vurtek.BMP"};

const DataSet kDataSets[] = {
    // Small pictures of both depths, some wider or taller than the frame.
    {{{64, 32, 8}, {40, 24, 24}, {16, 40, 24}, {32, 16, 8}, {400, 8, 24}}, DataSet::kModule},
    // Nothing at all.
    {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, DataSet::kNoModule},
    // Single pixels.
    {{{1, 1, 24}, {1, 1, 8}, {1, 1, 24}, {1, 1, 24}, {1, 1, 8}}, DataSet::kModule},
    // Empty files and other depths.
    {{{-1, 0, 0}, {-1, 0, 0}, {8, 8, 16}, {8, 8, 32}, {-1, 0, 0}}, DataSet::kNoiseModule},
    // Thin and odd shapes.
    {{{320, 241, 8}, {3, 1000, 24}, {1, 240, 24}, {640, 1, 8}, {2, 2, 24}}, DataSet::kNoiseModule},
    // The longest sides the reader takes.
    {{{16384, 1, 24}, {1, 16384, 8}, {16384, 2, 8}, {2, 16384, 24}, {16384, 1, 24}},
     DataSet::kModule},
    // Larger than the frame everywhere.
    {{{400, 300, 24}, {400, 300, 24}, {400, 300, 24}, {400, 300, 8}, {400, 300, 24}},
     DataSet::kModule},
};
constexpr int kDataSetCount = sizeof kDataSets / sizeof kDataSets[0];

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A picture with a pattern that has white (the colour key) in it.
std::vector<uint8_t> make_bmp(const Picture& p) {
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 18, static_cast<uint32_t>(p.width));
    put32(b, 22, static_cast<uint32_t>(p.height));
    b[26] = 1;
    b[28] = static_cast<uint8_t>(p.bits);
    const size_t pixels = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    if (p.bits == 8) {
        for (int i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(255 - i), 255, 0});
        for (size_t i = 0; i < pixels; ++i) b.push_back(static_cast<uint8_t>(i * 7));
    } else {
        const size_t bytes = pixels * (p.bits / 8);
        for (size_t i = 0; i < bytes; ++i) b.push_back(i % 5 < 3 ? 255 : static_cast<uint8_t>(i));
    }
    return b;
}

void write_data_set(const DataSet& set) {
    if (std::system("rm -rf DATA && mkdir -p DATA/PIC DATA/SCREEN") != 0) std::abort();
    for (int i = 0; i < 5; ++i) {
        const Picture& p = set.pictures[i];
        if (p.width == 0) continue;
        const std::vector<uint8_t> bytes = p.width < 0 ? std::vector<uint8_t>() : make_bmp(p);
        if (!xm_fixture::write_file(kPictureFiles[i], bytes)) std::abort();
    }
    std::vector<uint8_t> module;
    if (set.module == DataSet::kModule) module = xm_fixture::make_module();
    if (set.module == DataSet::kNoiseModule) {
        module = xm_fixture::make_module();
        for (size_t i = 16; i < module.size(); ++i) module[i] = static_cast<uint8_t>(i * 131);
    }
    if (set.module != DataSet::kNoModule && !xm_fixture::write_file("DATA/three.xm", module))
        std::abort();
}

int current_set = -1;
KeyEvent events[kMaxEvents + 1];

void check_frame(const uint8_t*, int32_t width, int32_t height) {
    if (width != 320 || height != 240) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_scratch_directory("show-fuzz");
    // The greeting block of every run is of no interest.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int set = (data[0] >> 1) % kDataSetCount;
    if (set != current_set) {
        write_data_set(kDataSets[set]);
        current_set = set;
    }

    uint32_t count = 0;
    uint32_t frame = 0;
    for (size_t i = 1; i + 3 <= size && count < kMaxEvents; i += 3) {
        frame += data[i] & 15;
        if (frame >= kEscapeFrame) break;
        const uint8_t key = data[i + 1];
        const uint8_t how = data[i + 2];
        KeyEvent& e = events[count++];
        e = KeyEvent{frame, {}, 0};
        if (how & 8) {
            e.bytes[e.byte_count++] = key;
            continue;
        }
        const uint8_t code =
            how & 2 ? static_cast<uint8_t>(kShowKeys[key % kShowKeyCount].code) : key & 0x7F;
        if (how & 4) e.bytes[e.byte_count++] = 0xE0;
        e.bytes[e.byte_count++] = how & 1 ? code | 0x80 : code;
    }
    // A release byte first, so a prefix left by the events cannot turn the Escape into another key.
    events[count++] = KeyEvent{kEscapeFrame, {0x80, 0x01}, 2};

    capture_reset_show();
    capture_settings = CaptureSettings{events, count, check_frame, 60, uint8_t(data[0] & 1)};
    if (demo_main() != 0) std::abort();
    // Escape is down from the pass after frame 150 at the latest.
    if (capture_frames_presented() == 0 || capture_frames_presented() > kEscapeFrame + 1)
        std::abort();
    // Everything the run kept goes back now, so that the fuzzer sees no block outlive its input.
    capture_reset_show();
    return 0;
}
