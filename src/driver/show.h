// One pass of the show: pictures, key toggles, the schedule, the transitions and the effects.
#pragma once
#include <cstdint>

extern uint8_t feedback_on;
extern uint8_t invert_on;
extern uint8_t blur_on;
extern uint8_t plasma_on;
extern uint8_t landscape_on;
extern uint8_t radial_blur_on;
extern uint8_t depth16_on;

// 0 for 1, 1 for anything else.
uint8_t toggle(uint8_t flag);
// Everything one pass draws, between the Escape test and present_frame.
void show_frame_body();
// The fly-out after the last pass: 200 presented steps.
void show_closing_transition();
