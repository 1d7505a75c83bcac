#include "kit/display/vbe_modes.h"

#include "kit/host/host.h"

namespace {

struct ModeEntry {
    uint16_t number;
    ModeInfo info;
};

constexpr ModeInfo make_mode(int16_t w, int16_t h, uint8_t bits) {
    switch (bits) {
        case 16:
            return ModeInfo{w, h, 16, 5, 11, 6, 5, 5, 0};
        case 32:
            return ModeInfo{w, h, 32, 8, 16, 8, 8, 8, 0};
        default:
            return ModeInfo{w, h, bits, 0, 0, 0, 0, 0, 0};
    }
}

// Numbers as a VBE 2.0 adapter lists them for these sizes.
constexpr ModeEntry kModes[] = {
    {0x100, make_mode(640, 400, 8)},  {0x101, make_mode(640, 480, 8)},
    {0x111, make_mode(640, 480, 16)}, {0x112, make_mode(640, 480, 32)},
    {0x140, make_mode(320, 240, 8)},  {0x141, make_mode(320, 240, 16)},
    {0x142, make_mode(320, 240, 32)},
};

// The numbers of kModes in their order.
const uint16_t kModeList[] = {0x100, 0x101, 0x111, 0x112, 0x140, 0x141, 0x142, kVbeModeListEnd};
// What a machine without the display interface lists.
const uint16_t kNoModes[] = {kVbeModeListEnd};

}  // namespace

VbeDetectResult vbe_detect() {
    if (!host_display_available()) return VbeDetectResult{0, kNoModes, 0};
    return VbeDetectResult{0x0200, kModeList, 1};
}

int32_t vbe_get_mode_info(int32_t mode, ModeInfo* info) {
    return host_display_available() && vbe_mode_describe(mode, info) ? 1 : 0;
}

bool vbe_mode_describe(int32_t mode, ModeInfo* info) {
    for (const ModeEntry& entry : kModes) {
        if (entry.number == mode) {
            *info = entry.info;
            return true;
        }
    }
    return false;
}
