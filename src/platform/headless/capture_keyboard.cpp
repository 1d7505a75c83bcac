// Scripted keyboard: the key script's bytes go to the attached handler after the frame they name.
#include "platform/headless/capture.h"
#include "platform/headless/capture_host.h"
#include "platform/keyboard_source.h"

static KeyboardHandler attached = nullptr;
static uint32_t next_event = 0;

KeyboardHandler keyboard_source_get_handler() {
    return attached;
}

void keyboard_source_set_handler(KeyboardHandler handler) {
    const bool first_attach = attached == nullptr && handler != nullptr && next_event == 0;
    attached = handler;
    // Events for frame 0 come before the first pass. Nothing reads the keys between the
    // handler's installation and the first pass, so they can be delivered at once.
    if (first_attach) capture_deliver_events(0);
}

void capture_deliver_events(uint32_t frames) {
    while (next_event < capture_settings.event_count &&
           capture_settings.events[next_event].frame <= frames) {
        const KeyEvent& event = capture_settings.events[next_event++];
        if (attached == nullptr) continue;
        for (uint8_t i = 0; i < event.byte_count; ++i) attached(event.bytes[i]);
    }
}

void capture_rewind_keyboard() {
    attached = nullptr;
    next_event = 0;
}
