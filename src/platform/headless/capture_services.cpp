// The rest of the headless host: a present mouse and a wait that takes no time.
#include "platform/clock.h"
#include "platform/headless/capture.h"
#include "platform/mouse_driver.h"

uint16_t mouse_driver_reset() {
    return capture_settings.mouse_present != 0 ? 0xFFFF : 0;
}
void mouse_driver_set_horizontal_range(int16_t, int16_t) {}
void mouse_driver_set_vertical_range(int16_t, int16_t) {}
void mouse_driver_set_ratio(int16_t, int16_t) {}

// The capture's clock is virtual: the 2-second pause costs no time.
void clock_wait_ms(uint32_t) {}
