// Mouse driver service (the four driver functions the show uses). Called by src/input/mouse.cpp.
#pragma once
#include <cstdint>

// Reset and status: 0xFFFF when a driver is installed, 0 when none is.
uint16_t mouse_driver_reset();
void mouse_driver_set_horizontal_range(int16_t minimum, int16_t maximum);
void mouse_driver_set_vertical_range(int16_t minimum, int16_t maximum);
// Movement ratio in mickeys per 8 pixels.
void mouse_driver_set_ratio(int16_t horizontal, int16_t vertical);
