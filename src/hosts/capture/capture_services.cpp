// The rest of the headless host: a display always there, a mouse as the settings say, the key
// script from the settings, and a clock whose waits take no time but are told to the capture.
#include "hosts/capture/capture.h"
#include "hosts/capture/capture_host.h"
#include "kit/host/host.h"
#include "kit/keys/key_delivery.h"
#include "platform/clock.h"
#include "platform/keyboard_source.h"

bool host_display_available() {
    return true;
}

bool host_mouse_present() {
    return capture_settings.mouse_present != 0;
}

KeyScript host_key_script() {
    return KeyScript{capture_settings.events, capture_settings.event_count};
}

// Time is virtual: waiting for a key jumps to the script's next event.
void keyboard_source_poll() {
    key_delivery_next_event();
}

// The capture's clock is virtual: a wait costs no time, and the capture hears of it.
void clock_wait_ms(uint32_t milliseconds) {
    if (capture_settings.wait_sink != nullptr) capture_settings.wait_sink(milliseconds);
}

void capture_rewind_keyboard() {
    key_delivery_rewind();
}
