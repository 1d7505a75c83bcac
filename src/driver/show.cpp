#include "driver/show.h"

#include "driver/demo.h"
#include "graphics/video.h"

uint8_t feedback_on = 0;
uint8_t invert_on = 0;
uint8_t blur_on = 0;
uint8_t plasma_on = 0;
uint8_t landscape_on = 0;
uint8_t radial_blur_on = 0;
uint8_t depth16_on = 0;

uint8_t toggle(uint8_t flag) {
    return flag == 1 ? 0 : 1;
}

static void opening_transition() {
    for (int32_t i = 0; i < 200; ++i) {
        present_frame();
        frame_counter += 1;
    }
}

void show_frame_body() {
    if (frame_counter == 400) opening_transition();
}

void show_closing_transition() {
    for (int32_t i = 0; i < 200; ++i) present_frame();
}
