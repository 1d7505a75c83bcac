// The rest of the browser host: a display and a mouse are always there, the console has no input
// of its own (the keyboard handler reads every key), and the wait returns to the browser while it
// lasts.
#include <emscripten.h>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/shared/host.h"

bool host_display_available() {
    return true;
}

bool host_mouse_present() {
    return true;
}

int32_t console_key_waiting() {
    return 0;
}
int32_t console_read_key() {
    return -1;
}

void clock_wait_ms(uint32_t milliseconds) {
    emscripten_sleep(milliseconds);
}
