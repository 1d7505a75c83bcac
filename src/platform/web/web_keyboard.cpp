// The browser keyboard: the page hands over each KeyboardEvent.code with its direction; the shared
// PC key table turns it into the scan code set 1 bytes that key sends. The bytes wait in the
// shared byte source's queue and reach the attached handler between two frames, after the
// scripted events due at that frame, so a key script gives the same frames as three-capture's.
#include <emscripten.h>

#include <cstring>
#include <vector>

#include "platform/keyboard_source.h"
#include "platform/shared/host.h"
#include "platform/shared/key_delivery.h"
#include "platform/shared/key_script.h"
#include "platform/shared/pc_keys.h"

static std::vector<KeyEvent> script;

static char code_buffer[64];
// The bytes of the last key event, for the page's record of what the show was sent.
static uint8_t last_bytes[kPcKeyMaxBytes];

KeyScript host_key_script() {
    return KeyScript{script.data(), static_cast<uint32_t>(script.size())};
}

// A wait for a key gives the browser a moment to run the page's key handlers, then hands over what
// they queued; a key script's next event comes at once, as in three-capture.
void keyboard_source_poll() {
    emscripten_sleep(10);
    key_delivery_next_event();
    key_delivery_queued();
}

// Where the page writes a KeyboardEvent.code (NUL-terminated) before calling web_key_event.
extern "C" EMSCRIPTEN_KEEPALIVE char* web_key_code_buffer() {
    return code_buffer;
}

// Queues the bytes of one key event: the code in web_key_code_buffer, pressed 1 for a press or a
// repeat, 0 for a release. Returns how many bytes the key sends (0: a key the table does not
// know, which the page then leaves to the browser); they are in web_key_last_bytes.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key_event(int pressed) {
    code_buffer[sizeof code_buffer - 1] = '\0';
    const std::size_t count = pc_key_bytes_for_code(code_buffer, pressed != 0, last_bytes);
    key_delivery_queue(last_bytes, count);
    return static_cast<int>(count);
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* web_key_last_bytes() {
    return last_bytes;
}

// Reads a key script ("<frame> <press|release> <key>" lines, as three-capture's --keys). Returns
// an empty text on success, else the reason. Only before the show starts.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_set_key_script(const char* text) {
    static char error[160];
    error[0] = '\0';
    const std::size_t length = std::strlen(text);
    std::vector<KeyEvent> events(key_script_capacity(length));
    uint32_t count = 0;
    if (!parse_key_script(text, length, events.data(), static_cast<uint32_t>(events.size()), &count,
                          error, sizeof error)) {
        if (error[0] == '\0') std::strcpy(error, "unreadable key script");
        return error;
    }
    events.resize(count);
    script = std::move(events);
    return error;
}
