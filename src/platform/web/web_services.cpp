// The rest of the browser host: a mouse is always there, the console has no input of its own
// (the keyboard handler reads every key), and the wait returns to the browser while it lasts.
#include <emscripten.h>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/mouse_driver.h"

uint16_t mouse_driver_reset() {
    return 0xFFFF;
}
void mouse_driver_set_horizontal_range(int16_t, int16_t) {}
void mouse_driver_set_vertical_range(int16_t, int16_t) {}
void mouse_driver_set_ratio(int16_t, int16_t) {}

int32_t console_key_waiting() {
    return 0;
}
int32_t console_read_key() {
    return -1;
}

void clock_wait_ms(uint32_t milliseconds) {
    emscripten_sleep(milliseconds);
}
