// What each host answers to the pieces in platform/shared/: every host defines these once.
#pragma once
#include <cstdint>

#include "platform/shared/keys/key_script.h"

// Whether a display can be had. vbe_detect and vbe_get_mode_info offer the mode list only when it
// can; a window host that cannot open a window answers false, like a machine without VBE.
bool host_display_available();

// Whether a mouse driver answers its reset (mouse_driver_reset).
bool host_mouse_present();

// The scripted key events the keyboard byte source delivers (key_delivery.h), sorted by frame;
// count 0 for none. Read again at every delivery, so the host may change it between runs.
struct KeyScript {
    const KeyEvent* events;
    uint32_t count;
};
KeyScript host_key_script();
