// The keyboard byte source the hosts share, on the headless host: scripted events by presented
// frames, live bytes queued between frames, and the poll that ends a wait for a key.
#include "kit/keys/key_delivery.h"

#include <gtest/gtest.h>

#include <vector>

#include "hosts/capture/capture.h"
#include "hosts/capture/capture_host.h"
#include "input/keyboard.h"
#include "platform/keyboard_source.h"

namespace {

std::vector<uint8_t> received;

void record(uint8_t byte) {
    received.push_back(byte);
}

// Each test starts with the byte source rewound and a script of its own; the show's keyboard
// handler is not installed unless the test installs it.
class KeyDelivery : public testing::Test {
protected:
    void SetUp() override {
        keyboard_remove();
        capture_rewind_keyboard();
        received.clear();
    }
    void TearDown() override {
        keyboard_remove();
        capture_rewind_keyboard();
        capture_settings.events = nullptr;
        capture_settings.event_count = 0;
    }
    void use_script(const std::vector<KeyEvent>& events) {
        script = events;
        capture_settings.events = script.data();
        capture_settings.event_count = static_cast<uint32_t>(script.size());
    }
    std::vector<KeyEvent> script;
};

TEST_F(KeyDelivery, EventsComeAfterTheirFrameAndQueuedBytesAfterThem) {
    use_script({{0, {0x1E}, 1}, {2, {0xE0, 0x48}, 2}, {2, {0x9E}, 1}, {5, {0x01}, 1}});
    const uint8_t live[] = {0x30, 0xB0};
    EXPECT_TRUE(key_delivery_queue(live, 1)) << "queued while no handler is attached";
    keyboard_source_set_handler(record);
    EXPECT_EQ(received, (std::vector<uint8_t>{0x1E})) << "frame 0's events come at the attach";

    struct Step {
        uint32_t frames;
        std::vector<uint8_t> queued;
        std::vector<uint8_t> delivered;
    };
    const Step steps[] = {
        {1, {}, {0x30}},  // the byte queued before the attach
        {2, {0xB0}, {0xE0, 0x48, 0x9E, 0xB0}},
        {4, {}, {}},
        {6, {}, {0x01}},
        {9, {}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.frames);
        received.clear();
        if (!step.queued.empty()) {
            EXPECT_TRUE(key_delivery_queue(step.queued.data(), step.queued.size()));
        }
        key_delivery_frame(step.frames);
        EXPECT_EQ(received, step.delivered);
    }
}

TEST_F(KeyDelivery, QueueDropsWhatDoesNotFit) {
    keyboard_source_set_handler(record);
    const std::vector<uint8_t> full(kKeyQueueBytes - 1, 0x1E);
    EXPECT_TRUE(key_delivery_queue(full.data(), full.size()));
    const uint8_t two[] = {0x9E, 0x30};
    EXPECT_FALSE(key_delivery_queue(two, 2)) << "a key's bytes go whole or not at all";
    EXPECT_TRUE(key_delivery_queue(two, 1));
    key_delivery_frame(1);
    ASSERT_EQ(received.size(), kKeyQueueBytes);
    EXPECT_EQ(received.back(), 0x9E);
    received.clear();
    key_delivery_frame(2);
    EXPECT_TRUE(received.empty()) << "delivered bytes are gone from the queue";
}

// Waiting for a key passes no frames: the capture's poll brings the script's next event at once.
TEST_F(KeyDelivery, ScriptedKeyEndsAWaitForAKey) {
    use_script({{40, {0x9E}, 1}, {900, {0x32}, 1}, {901, {0xB2}, 1}});
    keyboard_install();
    EXPECT_EQ(wait_for_key(), 1);
    EXPECT_EQ(key_down(kKeyM), 1) << "the release before it held no key, the M press ends it";
    EXPECT_TRUE(key_delivery_next_event()) << "the M release is still to come";
    EXPECT_EQ(key_down(kKeyM), 0);
    EXPECT_FALSE(key_delivery_next_event());
}

}  // namespace
