// The browser keyboard: the page hands over each KeyboardEvent.code with its direction; the shared
// PC key table turns it into the scan code set 1 bytes that key sends. The bytes wait in a queue
// and reach the attached handler between two frames, after the scripted events due at that frame,
// so the keyboard tables keep one writer and a key script gives the same frames as three-capture's.
#include <emscripten.h>

#include <cstring>
#include <vector>

#include "platform/common/pc_keys.h"
#include "platform/headless/key_script.h"
#include "platform/keyboard_source.h"
#include "platform/web/web_host.h"

static KeyboardHandler attached = nullptr;

static std::vector<KeyEvent> script;
static uint32_t next_event = 0;

// Bytes of live key events not yet delivered. A frame that waits long enough for this to fill up
// loses the newest bytes, as a keyboard's buffer would.
static uint8_t pending[1024];
static uint32_t pending_count = 0;

static char code_buffer[64];
// The bytes of the last key event, for the page's record of what the show was sent.
static uint8_t last_bytes[kPcKeyMaxBytes];

static void deliver_script(uint32_t frames) {
    while (next_event < script.size() && script[next_event].frame <= frames) {
        const KeyEvent& event = script[next_event++];
        if (attached == nullptr) continue;
        for (uint8_t i = 0; i < event.byte_count; ++i) attached(event.bytes[i]);
    }
}

KeyboardHandler keyboard_source_get_handler() {
    return attached;
}

void keyboard_source_set_handler(KeyboardHandler handler) {
    const bool first_attach = attached == nullptr && handler != nullptr && next_event == 0;
    attached = handler;
    // Scripted events for frame 0 come before the first pass; nothing reads the keys between the
    // handler's installation and that pass.
    if (first_attach) deliver_script(0);
}

void web_deliver_keys(uint32_t frames) {
    deliver_script(frames);
    const uint32_t count = pending_count;
    pending_count = 0;
    if (attached == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) attached(pending[i]);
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
    if (pending_count + count <= sizeof pending) {
        std::memcpy(pending + pending_count, last_bytes, count);
        pending_count += static_cast<uint32_t>(count);
    }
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
    // Every event takes at least 2 bytes of script, so this bounds the table.
    std::vector<KeyEvent> events(length / 2 + 1);
    uint32_t count = 0;
    if (!parse_key_script(text, length, events.data(), static_cast<uint32_t>(events.size()), &count,
                          error, sizeof error)) {
        if (error[0] == '\0') std::strcpy(error, "unreadable key script");
        return error;
    }
    events.resize(count);
    script = std::move(events);
    next_event = 0;
    return error;
}
