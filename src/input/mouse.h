// Mouse: checks for the driver at start-up and fits its ranges to the display mode.
#pragma once
#include <cstdint>

#include "driver/show_state.h"

struct MouseState {
    int16_t x_position;
    int16_t y_position;
    int16_t delta_x;
    int16_t delta_y;
    int16_t button_status;
    int16_t active;
    int16_t max_x;
    int16_t max_y;
    int16_t show;
    bool operator==(const MouseState&) const = default;
};
inline constexpr MouseState& mouse_state = show_record<MouseState>;

// Resets the driver; no answer is reported as an error.
void mouse_detect();
// Passes the movement ratio to the driver.
void mouse_set_ratio(int16_t horizontal, int16_t vertical);
// Fits the driver's ranges to the mode after a mode set (mode_changed), and lowers mode_changed.
void mouse_set_ranges();
// Prints mouse_state on standard output. Kept for completeness; the show does not call it.
void mouse_print_state();
