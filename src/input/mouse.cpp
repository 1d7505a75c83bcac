#include "input/mouse.h"

#include <cstdio>

#include "diagnostics/error_log.h"
#include "graphics/video.h"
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

void mouse_print_state() {
    std::printf("\n\n  Mouse Xposition       %i", mouse_state.x_position);
    std::printf("\n  Mouse Yposition       %i", mouse_state.y_position);
    std::printf("\n  Mouse DeltaXposition       %i", mouse_state.delta_x);
    std::printf("\n  Mouse DeltaYposition       %i", mouse_state.delta_y);
    std::printf("\n  Mouse ButtonStatus       %i", mouse_state.button_status);
    std::printf("\n  Mouse Activ?       %i", mouse_state.active);
    std::printf("\n  Mouse MaxX        %i", mouse_state.max_x);
    std::printf("\n  Mouse MaxY        %i", mouse_state.max_y);
    std::printf("\n  Mouse Show?        %i", mouse_state.show);
}
