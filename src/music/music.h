// The show's side of the music player: start once, play in the background.
#pragma once

#include "driver/show_state.h"

struct MusicState {
    void* music_module;  // handle of the loaded module; null when loading failed
    bool operator==(const MusicState&) const = default;
};
inline constexpr MusicState& music_state = show_record<MusicState>;
inline constexpr void*& music_module = music_state.music_module;

// Starts the kit, loads "DATA\three.xm" and plays it once; no result is looked at.
void music_start();
// Frees the module (which stops it) and closes the kit. Kept for completeness: the show lets the
// music play to the end of the process (the show reset calls it).
void music_stop();
