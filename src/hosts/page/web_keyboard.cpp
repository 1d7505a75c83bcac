// The browser keyboard: the page hands over each show key's KeyboardEvent.code with its direction
// (the host keys of the player's table, which it reads from here, it keeps to itself); the shared
// PC key table names the key, and the player records it and hands its scan code set 1 bytes to
// the show between frames.
#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "hosts/page/web_host.h"
#include "kit/keys/pc_keys.h"
#include "kit/player/player.h"

namespace {

char code_buffer[64];
// The show keys the viewer holds, by the show's key code.
uint8_t down[256];

}  // namespace

void web_keyboard_physical(uint8_t held[256]) {
    std::memcpy(held, down, sizeof down);
}

// Where the page writes a KeyboardEvent.code (NUL-terminated) before calling web_key_event.
extern "C" EMSCRIPTEN_KEEPALIVE char* web_key_code_buffer() {
    return code_buffer;
}

// One show key event: the code in web_key_code_buffer, pressed 1 for a press or a repeat (repeat
// 1), 0 for a release. Returns 1 when the PC keyboard has that key (the page then keeps the
// event from the browser), 0 for a key the table does not know, which is left to the browser.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key_event(int pressed, int repeat) {
    code_buffer[sizeof code_buffer - 1] = '\0';
    const PcKey* key = pc_key_by_code(code_buffer);
    if (key == nullptr) return 0;
    if (key->prefix != 0xE1) down[pc_key_code(*key)] = pressed != 0 ? 1 : 0;
    player_key(*key, pressed != 0, repeat != 0);
    return 1;
}

// The row of the host key whose KeyboardEvent.code is in web_key_code_buffer, pressed with
// exactly `modifiers` (1 Ctrl, 2 Alt, 4 Shift) and, with `meta`, the system's key: its index in
// web_host_keys' order, or -1 when the key is not a host key.
extern "C" EMSCRIPTEN_KEEPALIVE int web_host_key_find(uint32_t modifiers, int meta) {
    code_buffer[sizeof code_buffer - 1] = '\0';
    const PcKey* key = pc_key_by_code(code_buffer);
    if (key == nullptr) return -1;
    const HostKey* row = host_key_find(*key, static_cast<uint8_t>(modifiers), meta != 0);
    return row != nullptr ? static_cast<int>(row - host_keys) : -1;
}

// The page lost the keyboard's focus: every key the show holds is let go, and every held host
// key.
extern "C" EMSCRIPTEN_KEEPALIVE void web_keys_released() {
    player_release_held();
    player_host_keys_up(web_now_us());
    player_follow();
    std::memset(down, 0, sizeof down);
}

// The player's host keys, for the page's key handling and its controls' titles: a row a line,
// "<KeyboardEvent.code>\t<modifiers: 1 Ctrl, 2 Alt, 4 Shift>\t<action>\t<1: acts on
// repeats>\t<1: lasts while held>\t<the keys as the help names them>".
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_host_keys() {
    static char rows[2048];
    if (rows[0] != '\0') return rows;
    std::size_t used = 0;
    for (std::size_t i = 0; i < host_key_count; ++i) {
        const HostKey& row = host_keys[i];
        char keys[64];
        host_key_keys(row, keys, sizeof keys);
        const int n = std::snprintf(rows + used, sizeof rows - used, "%s\t%u\t%s\t%d\t%d\t%s\n",
                                    row.code, row.modifiers, row.name, row.repeats ? 1 : 0,
                                    row.release != nullptr ? 1 : 0, keys);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof rows - used) break;
        used += static_cast<std::size_t>(n);
    }
    return rows;
}

// The same keys for the page's help: "<keys>\t<what they do>" a line, as the window's help.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_host_keys_help() {
    return host_keys_help_rows();
}
