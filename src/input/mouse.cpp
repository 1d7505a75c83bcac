#include "input/mouse.h"

#include <cstdio>

#include "diagnostics/error_log.h"
#include "graphics/video.h"
#include "platform/console.h"
#include "platform/mouse_driver.h"

void mouse_detect() {
    mouse_state.active = static_cast<int16_t>(mouse_driver_reset());
    if (mouse_state.active == static_cast<int16_t>(0xFFFF)) mouse_state.active = 1;
    if (mouse_state.active == 0) report_error("MOUSE ERROR : Mousedriver not loaded ");
}

void mouse_set_ratio(int16_t horizontal, int16_t vertical) {
    mouse_driver_set_ratio(horizontal, vertical);
}

void mouse_set_ranges() {
    if (mode_changed != 1) return;
    if (mouse_state.active == 1) {
        mouse_state.show = 1;
        if (graphics_active == 1) {
            mouse_state.max_x = static_cast<int16_t>(video_mode.mode_info.x_resolution - 2);
            mouse_driver_set_horizontal_range(0, static_cast<int16_t>(mouse_state.max_x * 8));
            mouse_state.max_y = static_cast<int16_t>(video_mode.mode_info.y_resolution - 2);
            mouse_driver_set_vertical_range(0, static_cast<int16_t>(mouse_state.max_y * 8));
        } else {
            mouse_state.max_x = 80;
            mouse_driver_set_horizontal_range(0, 640);
            mouse_state.max_y = 25;
            mouse_driver_set_vertical_range(0, 200);
        }
    }
    mode_changed = 0;
}

static void print_value(const char* label, int32_t value) {
    char line[64];
    std::snprintf(line, sizeof line, "%s%i", label, value);
    console_write_output(line);
}

void mouse_print_state() {
    print_value("\n\n  Mouse Xposition       ", mouse_state.x_position);
    print_value("\n  Mouse Yposition       ", mouse_state.y_position);
    print_value("\n  Mouse DeltaXposition       ", mouse_state.delta_x);
    print_value("\n  Mouse DeltaYposition       ", mouse_state.delta_y);
    print_value("\n  Mouse ButtonStatus       ", mouse_state.button_status);
    print_value("\n  Mouse Activ?       ", mouse_state.active);
    print_value("\n  Mouse MaxX        ", mouse_state.max_x);
    print_value("\n  Mouse MaxY        ", mouse_state.max_y);
    print_value("\n  Mouse Show?        ", mouse_state.show);
}
