// The headless host has no sound output: the kit always plays on its silent device, and
// three-capture renders the music offline instead (music_capture.cpp).
#include "kit/openmpt/music_core.h"

bool music_output_open() {
    return false;
}
void music_output_sync() {}
void music_output_close() {}
