// The keyboard byte source the hosts share, on the headless host: scripted events by presented
// frames, bytes sent now, and the poll that ends a wait for a key.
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

TEST_F(KeyDelivery, EventsComeAfterTheirFrameAndSentBytesAtOnce) {
    use_script({{0, {0x1E}, 1}, {2, {0xE0, 0x48}, 2}, {2, {0x9E}, 1}, {5, {0x01}, 1}});
    const uint8_t live[] = {0x30};
    key_delivery_send(live, 1);
    keyboard_source_set_handler(record);
    EXPECT_EQ(received, (std::vector<uint8_t>{0x1E}))
        << "frame 0's events come at the attach; bytes sent while no handler is attached are gone";

    struct Step {
        uint32_t frames;
        std::vector<uint8_t> delivered;
    };
    const Step steps[] = {
        {1, {}}, {2, {0xE0, 0x48, 0x9E}}, {4, {}}, {6, {0x01}}, {9, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.frames);
        received.clear();
        key_delivery_frame(step.frames);
        EXPECT_EQ(received, step.delivered);
    }
    received.clear();
    key_delivery_send(live, 1);
    EXPECT_EQ(received, (std::vector<uint8_t>{0x30})) << "sent to the attached handler now";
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
