// The headless host's settings, filled by three-capture's command line before the show starts.
#pragma once
#include <cstdint>

#include "kit/display/memory_framebuffer.h"
#include "kit/keys/key_script.h"

struct CaptureSettings {
    const KeyEvent* events;  // sorted by frame, file order within a frame
    uint32_t event_count;
    // Called with every presented frame as the viewer saw it, RGB24 rows top to bottom; or null.
    void (*frame_sink)(const uint8_t* rgb, int32_t width, int32_t height);
    uint32_t fps;           // frame rate the capture assumes
    uint8_t mouse_present;  // what the mouse driver's reset answers
    // Called with every presented frame as the framebuffer holds it (its mode and pixels), before
    // frame_sink; or null.
    void (*framebuffer_sink)(const MemoryFramebuffer& framebuffer) = nullptr;
    // Called with the length of every wait the show makes (the capture's clock lets no time pass
    // meanwhile); or null.
    void (*wait_sink)(uint32_t milliseconds) = nullptr;
    // Called once the show's shutdown begins, when it gives the display back (before the log's
    // verdict and the greetings); or null.
    void (*shutdown_sink)() = nullptr;
};

extern CaptureSettings capture_settings;

// Presented frames so far.
uint32_t capture_frames_presented();
