#include "input/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "platform/keyboard_source.h"

namespace {

// Each test starts from freshly installed tables.
class Keyboard : public testing::Test {
protected:
    void SetUp() override {
        keyboard_remove();
        keyboard_install();
    }
    void TearDown() override { keyboard_remove(); }
    static void send(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) keyboard_interrupt(b);
    }
};

TEST_F(Keyboard, InstallAttachesTheHandlerOnceAndRemoveRestoresThePrevious) {
    keyboard_remove();
    EXPECT_EQ(keyboard_source_get_handler(), nullptr);
    keyboard_install();
    EXPECT_EQ(keyboard_source_get_handler(), &keyboard_interrupt);
    keyboard_install();  // a second install attaches nothing more and resets no table
    send({0x1E});
    keyboard_install();
    EXPECT_EQ(key_down(0x1E), 1);
    keyboard_remove();
    EXPECT_EQ(keyboard_source_get_handler(), nullptr);
    EXPECT_EQ(key_down(0x1E), 1) << "tables keep their contents after removal";
}

TEST_F(Keyboard, TypematicRepeatIsRecordedOnce) {
    send({0x1E, 0x1E, 0x1E});
    EXPECT_EQ(key_down(0x1E), 1);
    EXPECT_EQ(key_ring_position(), 1);
    EXPECT_EQ(key_ring()[0], 0x1E);
    send({0x9E});
    EXPECT_EQ(key_down(0x1E), 0);
}

TEST_F(Keyboard, ExtendedPrefixAddsOneHundredTwentyEight) {
    send({0xE0, 0x49});
    EXPECT_EQ(key_down(0xC9), 1);
    EXPECT_EQ(key_down(0x49), 0);
    send({0xE0, 0xC9});
    EXPECT_EQ(key_down(0xC9), 0);
    // The prefix lasts for one byte only.
    send({0xE0, 0x1D, 0x1D});
    EXPECT_EQ(key_down(0x9D), 1);
    EXPECT_EQ(key_down(0x1D), 1);
}

TEST_F(Keyboard, PauseSequenceAndItsLookalike) {
    send({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    EXPECT_EQ(key_down(kKeyPause), 1);
    EXPECT_EQ(key_down(0x1D), 0);
    EXPECT_EQ(key_down(0x45), 0);
    const uint8_t pos = key_ring_position();
    EXPECT_EQ(key_ring()[(pos + 14) % 16], 0x1D);
    EXPECT_EQ(key_ring()[(pos + 15) % 16], 0x45);
    send({0x1E});  // the next recorded press ends it
    EXPECT_EQ(key_down(kKeyPause), 0);

    // Left Ctrl held and Num Lock pressed: only once Ctrl is let go.
    send({0x9E, 0x1D, 0x45});
    EXPECT_EQ(key_down(kKeyPause), 0);
    send({0x9D});
    EXPECT_EQ(key_down(kKeyPause), 1);
}

TEST_F(Keyboard, RingWrapsAfterSixteenPresses) {
    for (uint8_t code = 0x10; code < 0x21; ++code) send({code, static_cast<uint8_t>(code | 0x80)});
    EXPECT_EQ(key_ring_position(), 1);
    EXPECT_EQ(key_ring()[0], 0x20) << "the seventeenth press overwrites the oldest entry";
    EXPECT_EQ(key_ring()[1], 0x11);
}

TEST_F(Keyboard, AliasCodesReadEntryZeroUntilSet) {
    EXPECT_EQ(key_down(300), 0);
    send({0x00});
    EXPECT_EQ(key_down(300), 1);
    EXPECT_EQ(key_down(511), 1);
    set_key_alias(300, 0x2E);
    EXPECT_EQ(key_down(300), 0);
    send({0x2E});
    EXPECT_EQ(key_down(300), 1);
}

TEST_F(Keyboard, SingleShotKeyReadsHeldInOneFramePerPress) {
    flip_single_shot(0x39);
    send({0x39});
    EXPECT_EQ(key_down(0x39), 1);
    release_single_shot_keys();
    EXPECT_EQ(key_down(0x39), 0);
    send({0x39, 0x39});  // repeats while held do not set it again
    EXPECT_EQ(key_down(0x39), 0);
    send({0xB9, 0x39});
    EXPECT_EQ(key_down(0x39), 1);
    flip_single_shot(0x39);
}

TEST_F(Keyboard, ClearKeysAndAnyKeyDown) {
    EXPECT_EQ(any_key_down(), 0);
    send({0x1E});
    EXPECT_EQ(any_key_down(), 1);
    EXPECT_EQ(wait_for_key(), 1) << "a key already held ends the wait at once";
    clear_keys();
    EXPECT_EQ(any_key_down(), 0);
    EXPECT_EQ(key_ring()[0], 0x1E) << "the ring stays";
    send({0x1E});  // armed again by the clear: recorded anew
    EXPECT_EQ(key_ring_position(), 2);
}

TEST_F(Keyboard, SequencesMatchAnywhereInTheRing) {
    struct Case {
        uint8_t buffer[16];
        uint8_t id;
    };
    Case cases[] = {
        // S C A N across the ring's end (positions 14, 15, 0, 1).
        {{0x1E, 0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x2E}, 1},
        {{0, 0, 0x31, 0x1E, 0x32, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
        {{0x1F, 0x19, 0x1E, 0x2E, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3},
        // Both S C A N and N A M E: the first defined wins.
        {{0x31, 0x1E, 0x32, 0x12, 0, 0x1F, 0x2E, 0x1E, 0x31, 0, 0, 0, 0, 0, 0, 0}, 1},
        {{0x1F, 0x2E, 0x1E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (Case& c : cases) {
        uint8_t before[16];
        std::memcpy(before, c.buffer, 16);
        EXPECT_EQ(match_key_sequence(c.buffer), c.id);
        const uint8_t zero[16] = {};
        if (c.id != 0)
            EXPECT_EQ(std::memcmp(c.buffer, zero, 16), 0);
        else
            EXPECT_EQ(std::memcmp(c.buffer, before, 16), 0);
    }

    // Typed on the keyboard, a match empties the ring and ends a pending Pause.
    send({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    for (uint8_t code : {0x1F, 0x2E, 0x1E, 0x31}) send({code, static_cast<uint8_t>(code | 0x80)});
    EXPECT_EQ(match_key_sequence(key_ring()), 1);
    EXPECT_EQ(key_down(kKeyPause), 0);
}

}  // namespace
