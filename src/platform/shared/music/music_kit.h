// The kit's module registry (platform/music_player.h), one for every host: 16 slots, each module
// file read whole, once, and taken only when it is an extended module ("Extended Module:" at its
// start) of at most 64 MiB. The host's module player does the playing through the
// music_backend_* calls below. Everything here runs on the show's thread.
#pragma once
#include <cstddef>
#include <cstdint>

// Largest module file the kit takes.
inline constexpr std::size_t kMusicMaxFileBytes = std::size_t{64} << 20;
// Modules loaded at one time.
inline constexpr int32_t kMusicModuleSlots = 16;

// The handle of the module the last play started, or null: none played, or it was freed or the
// kit closed since.
const void* music_kit_current();

// For a player that seeks by running the show again in the same process: while on, closing the
// kit keeps the sound device open and freeing a module keeps its file and its decode, so that the
// next run's initialise and its load of a file with the same bytes take them up again instead of
// reopening and decoding afresh (a file with other bytes is decoded as usual). Turning it off
// gives back what is kept and no longer in use.
void music_kit_keep_across_runs(bool keep);

// ---- Supplied by the host's module player ----
// A module is named by its slot, 0..kMusicModuleSlots - 1. None of these prints anything.

// Opens the sound device, falling back to a silent one (initialise). Called once before close.
void music_backend_open();
// Gives the device back (close); nothing plays afterwards. Loaded modules stay loaded.
void music_backend_close();
// Takes a module for a free slot. `file` (the whole file) stays valid and unchanged until
// music_backend_free of the slot. Returns false when the player cannot read it: the slot stays
// free.
bool music_backend_load(int32_t slot, const uint8_t* file, std::size_t size);
// Plays the slot's module from its first order, once (loop 0) or over and over; whatever played
// before stops. Only while the device is open.
void music_backend_play(int32_t slot, int32_t loop);
// Stops what plays; afterwards the output is silent.
void music_backend_stop();
// Releases the slot's module, which is not playing (the kit stops it first).
void music_backend_free(int32_t slot);
