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

// The host's module player, which the registry drives, is the music_backend_* calls of
// kit/host/host.h.
