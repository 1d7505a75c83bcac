// The show's side of the music player: start once, play in the background.
#pragma once

// Handle of the loaded module; null when loading failed.
extern void* music_module;

void music_start();
void music_stop();
