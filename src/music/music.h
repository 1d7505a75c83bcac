// The show's side of the music player: start once, play in the background.
#pragma once

#include "driver/show_state.h"

struct MusicState {
    void* music_module;  // handle of the loaded module; null when loading failed
    bool operator==(const MusicState&) const = default;
};
inline constexpr MusicState& music_state = show_record<MusicState>;
inline constexpr void*& music_module = music_state.music_module;

void music_start();
void music_stop();
