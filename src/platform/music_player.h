// Music player service: the sound and module-player kit the show drives. Called only by
// src/music/music.cpp. None of these is called per frame, and none prints or logs anything. Every
// host gets these from kit/music/music_kit.cpp over its own module player, which may
// decode and mix off the show's thread; then only a free of a module still being decoded waits,
// for that decode.
#pragma once
#include <cstdint>

// The kit's start-up: nothing needs doing (the kit keeps no options, and what a run took is given
// back by music_kit_free_module and music_kit_close). Returns 1.
int32_t music_kit_startup();
// Chooses and opens a sound device (falling back to a silent one, on which modules play unheard)
// and starts the player. Returns 1 on success, 0 on failure; the silent device never fails.
int32_t music_kit_initialise();
// A call of the kit that does nothing in this build. Returns 1.
int32_t music_kit_nothing(int32_t value);
// Reads a module file (named the DOS way) whole into memory; only an extended module (XM) of at
// most 64 MiB is taken. Returns a handle, or null on failure.
void* music_kit_load_module(const char* dos_name);
// Starts a loaded module from its first order; loop 0 plays it once, after which the output is
// silent. A module still being decoded starts once it is (one that does not decode stays
// silent). One module plays at a time: starting another stops the first. Returns a play handle
// 1..16, or 0 on failure.
int32_t music_kit_play_module(void* module, int32_t loop);
// Releases a loaded module, stopping it first if it plays. Returns 1 on success, 0 on failure
// (also for a handle already freed).
int32_t music_kit_free_module(void* module);
// Stops whatever plays and gives back the sound device; loaded modules stay loaded. Returns 1
// on success, 0 on failure (also when no device is open).
int32_t music_kit_close();
