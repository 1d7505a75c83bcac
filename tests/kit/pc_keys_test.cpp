#include "kit/keys/pc_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "input/keyboard.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const PcKey& key, bool pressed) {
    uint8_t out[kPcKeyMaxBytes + 2];
    std::memset(out, 0xAA, sizeof out);
    const std::size_t n = pc_key_bytes(key, pressed, out);
    EXPECT_LE(n, kPcKeyMaxBytes) << key.code;
    // Nothing past the reported count is written.
    for (std::size_t i = n; i < sizeof out; ++i) EXPECT_EQ(out[i], 0xAA) << key.code;
    return Bytes(out, out + n);
}

TEST(PcKeys, TableHoldsEachKeyOnceWithAUsableMakeCode) {
    std::set<uint32_t> usages;
    std::set<std::string> codes;
    std::set<std::pair<int, int>> sent;
    int pause_entries = 0;
    for (std::size_t i = 0; i < pc_key_count; ++i) {
        const PcKey& key = pc_keys[i];
        ASSERT_NE(key.code, nullptr);
        EXPECT_TRUE(usages.insert(key.hid_usage).second) << "usage " << key.hid_usage;
        EXPECT_TRUE(codes.insert(key.code).second) << key.code;
        // 0x80 and up would read as a release, 0 is no key.
        EXPECT_GE(key.make, 0x01) << key.code;
        EXPECT_LE(key.make, 0x7F) << key.code;
        EXPECT_TRUE(key.prefix == 0 || key.prefix == 0xE0 || key.prefix == 0xE1) << key.code;
        if (key.prefix == 0xE1) ++pause_entries;
        // Two keys sending the same bytes could not be told apart; the ISO # key is the one
        // deliberate twin (of Backslash).
        if (std::strcmp(key.code, "IntlHash") != 0) {
            EXPECT_TRUE(sent.insert({key.make, key.prefix}).second) << key.code;
        }
    }
    EXPECT_EQ(pause_entries, 1);
}

TEST(PcKeys, PressAndReleaseBytes) {
    struct Case {
        const char* code;
        uint32_t usage;
        Bytes press;
        Bytes release;
    };
    const Case cases[] = {
        {"KeyA", 0x04, {0x1E}, {0x9E}},
        {"KeyM", 0x10, {0x32}, {0xB2}},
        {"Escape", 0x29, {0x01}, {0x81}},
        {"Digit1", 0x1E, {0x02}, {0x82}},
        {"Digit0", 0x27, {0x0B}, {0x8B}},
        {"Enter", 0x28, {0x1C}, {0x9C}},
        {"Space", 0x2C, {0x39}, {0xB9}},
        {"F1", 0x3A, {0x3B}, {0xBB}},
        {"F11", 0x44, {0x57}, {0xD7}},
        {"F12", 0x45, {0x58}, {0xD8}},
        {"ControlLeft", 0xE0, {0x1D}, {0x9D}},
        {"ShiftRight", 0xE5, {0x36}, {0xB6}},
        {"NumLock", 0x53, {0x45}, {0xC5}},
        {"Numpad8", 0x60, {0x48}, {0xC8}},
        {"NumpadMultiply", 0x55, {0x37}, {0xB7}},
        {"IntlBackslash", 0x64, {0x56}, {0xD6}},
        {"ArrowUp", 0x52, {0xE0, 0x48}, {0xE0, 0xC8}},
        {"PageUp", 0x4B, {0xE0, 0x49}, {0xE0, 0xC9}},
        {"Delete", 0x4C, {0xE0, 0x53}, {0xE0, 0xD3}},
        {"NumpadEnter", 0x58, {0xE0, 0x1C}, {0xE0, 0x9C}},
        {"NumpadDivide", 0x54, {0xE0, 0x35}, {0xE0, 0xB5}},
        {"ControlRight", 0xE4, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {"AltRight", 0xE6, {0xE0, 0x38}, {0xE0, 0xB8}},
        {"MetaLeft", 0xE3, {0xE0, 0x5B}, {0xE0, 0xDB}},
        {"ContextMenu", 0x65, {0xE0, 0x5D}, {0xE0, 0xDD}},
        {"PrintScreen", 0x46, {0xE0, 0x37}, {0xE0, 0xB7}},
        {"Pause", 0x48, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const PcKey* by_code = pc_key_by_code(c.code);
        ASSERT_NE(by_code, nullptr);
        EXPECT_EQ(pc_key_by_hid_usage(c.usage), by_code);
        EXPECT_EQ(bytes_of(*by_code, true), c.press);
        EXPECT_EQ(bytes_of(*by_code, false), c.release);

        uint8_t out[kPcKeyMaxBytes];
        std::size_t n = pc_key_bytes_for_hid_usage(c.usage, true, out);
        EXPECT_EQ(Bytes(out, out + n), c.press);
        n = pc_key_bytes_for_code(c.code, false, out);
        EXPECT_EQ(Bytes(out, out + n), c.release);
    }
}

TEST(PcKeys, EveryReleaseIsItsPressWithTheBreakBit) {
    for (std::size_t i = 0; i < pc_key_count; ++i) {
        const PcKey& key = pc_keys[i];
        if (key.prefix == 0xE1) continue;
        SCOPED_TRACE(key.code);
        Bytes expected = bytes_of(key, true);
        ASSERT_FALSE(expected.empty());
        expected.back() |= 0x80;
        EXPECT_EQ(bytes_of(key, false), expected);
        EXPECT_EQ(expected.size(), key.prefix == 0xE0 ? 2u : 1u);
    }
}

TEST(PcKeys, UnknownKeysSendNothing) {
    uint8_t out[kPcKeyMaxBytes] = {};
    for (uint32_t usage : {0x00u, 0x03u, 0x66u, 0x68u, 0xE8u, 0x104u, 0x10004u}) {
        EXPECT_EQ(pc_key_by_hid_usage(usage), nullptr) << usage;
        EXPECT_EQ(pc_key_bytes_for_hid_usage(usage, true, out), 0u) << usage;
    }
    for (const char* code : {"", "keya", "KeyA ", "Key", "OSLeft", "Unidentified"}) {
        EXPECT_EQ(pc_key_by_code(code), nullptr) << code;
        EXPECT_EQ(pc_key_bytes_for_code(code, true, out), 0u) << code;
    }
    EXPECT_EQ(pc_key_by_code(nullptr), nullptr);
}

// The bytes of every key, fed to the keyboard handler, hold exactly that key's code and release it
// again: a missing or misplaced 0xE0 would hold or release the unprefixed key instead.
TEST(PcKeys, KeyboardHandlerSeesEachKeyUnderItsOwnCode) {
    clear_keys();
    for (std::size_t i = 0; i < pc_key_count; ++i) {
        const PcKey& key = pc_keys[i];
        if (key.prefix == 0xE1) continue;
        SCOPED_TRACE(key.code);
        const int16_t code = static_cast<int16_t>(key.make + (key.prefix == 0xE0 ? 128 : 0));
        for (uint8_t byte : bytes_of(key, true)) keyboard_interrupt(byte);
        for (int16_t other = 0; other < 255; ++other)
            ASSERT_EQ(key_down(other), other == code ? 1 : 0) << "code " << other;
        for (uint8_t byte : bytes_of(key, false)) keyboard_interrupt(byte);
        for (int16_t other = 0; other < 255; ++other) ASSERT_EQ(key_down(other), 0);
    }

    for (uint8_t byte : bytes_of(*pc_key_by_code("Pause"), true)) keyboard_interrupt(byte);
    EXPECT_EQ(key_down(kKeyPause), 1);
    EXPECT_EQ(key_down(0x1D), 0);
    EXPECT_EQ(key_down(0x45), 0);
    // The next recorded press ends it.
    for (uint8_t byte : bytes_of(*pc_key_by_code("KeyA"), true)) keyboard_interrupt(byte);
    EXPECT_EQ(key_down(kKeyPause), 0);
    for (uint8_t byte : bytes_of(*pc_key_by_code("KeyA"), false)) keyboard_interrupt(byte);
    clear_keys();
}

}  // namespace
