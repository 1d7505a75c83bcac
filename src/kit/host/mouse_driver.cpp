// The mouse driver of every host: it answers its reset as the host says and takes the ranges and
// the ratio without a pointer to apply them to (the show never reads the mouse).
#include "platform/mouse_driver.h"

#include "kit/host/host.h"

uint16_t mouse_driver_reset() {
    return host_mouse_present() ? 0xFFFF : 0;
}
void mouse_driver_set_horizontal_range(int16_t, int16_t) {}
void mouse_driver_set_vertical_range(int16_t, int16_t) {}
void mouse_driver_set_ratio(int16_t, int16_t) {}
