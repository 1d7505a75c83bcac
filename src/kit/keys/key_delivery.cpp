#include "kit/keys/key_delivery.h"

#include "kit/host/host.h"
#include "platform/keyboard_source.h"

static KeyboardHandler attached = nullptr;
static uint32_t next_event = 0;  // in host_key_script()

static void deliver(const KeyEvent& event) {
    if (attached == nullptr) return;
    for (uint8_t i = 0; i < event.byte_count; ++i) attached(event.bytes[i]);
}

static void deliver_script(uint32_t frames) {
    const KeyScript script = host_key_script();
    while (next_event < script.count && script.events[next_event].frame <= frames)
        deliver(script.events[next_event++]);
}

KeyboardHandler keyboard_source_get_handler() {
    return attached;
}

void keyboard_source_set_handler(KeyboardHandler handler) {
    const bool first_attach = attached == nullptr && handler != nullptr && next_event == 0;
    attached = handler;
    // Events for frame 0 come before the first pass. Nothing reads the keys between the
    // handler's installation and the first pass, so they can be delivered at once.
    if (first_attach) deliver_script(0);
}

void key_delivery_send(const uint8_t* bytes, std::size_t count) {
    if (attached == nullptr) return;
    for (std::size_t i = 0; i < count; ++i) attached(bytes[i]);
}

void key_delivery_frame(uint32_t frames) {
    deliver_script(frames);
}

bool key_delivery_next_event() {
    const KeyScript script = host_key_script();
    if (next_event >= script.count) return false;
    deliver(script.events[next_event++]);
    return true;
}

void key_delivery_rewind() {
    attached = nullptr;
    next_event = 0;
}

void key_delivery_resume(KeyboardHandler handler, uint32_t frames) {
    attached = handler;
    const KeyScript script = host_key_script();
    next_event = 0;
    while (next_event < script.count && script.events[next_event].frame < frames) ++next_event;
}
