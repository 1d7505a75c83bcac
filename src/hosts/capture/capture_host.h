// Pieces of the headless host that its files share.
#pragma once

// Back to the state of a fresh process: no frames presented, no event delivered, no handler
// attached, the framebuffer given back (capture_reset_show).
void capture_rewind_display();
void capture_rewind_keyboard();
