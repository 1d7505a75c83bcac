#include "platform/common/vbe_modes.h"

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

}  // namespace

const uint16_t vbe_mode_list[] = {0x100, 0x101, 0x111, 0x112, 0x140, 0x141, 0x142, 0xFFFF};

bool vbe_mode_describe(int32_t mode, ModeInfo* info) {
    for (const ModeEntry& entry : kModes) {
        if (entry.number == mode) {
            *info = entry.info;
            return true;
        }
    }
    return false;
}
