// Program entry, start-up and shutdown, the frame loop.
#pragma once
#include <cstdint>

#include "images/image.h"

extern int32_t frame_counter;
extern int32_t quit_requested;

extern Image logo_image;
extern Image disturb_image;
extern Image drimsel_image;
extern Image testcard_image;
extern Image vurtek_image;

// Loads the five pictures from DATA\PIC, in the show's order (a start-up step).
void load_pictures();

// The show, from start-up to the greeting block. Returns the process exit status.
int demo_main();
