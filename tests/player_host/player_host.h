// A host of the shared player for the tests and the benchmarks: the show in this process over a
// memory framebuffer nothing shows, every key through the player's record, no waiting. At every
// frame shown (and while the closing pause lasts) it hands control to the caller, who plays the
// viewer: keys, seeks, steps, backwards. While the player runs unseen the console is muted, as
// the window mutes it.
#pragma once
#include <cstdint>

#include "kit/display/memory_framebuffer.h"
#include "kit/player/player.h"

struct PlayerHostHooks {
    // A frame shown, in the framebuffer as the display has it.
    void (*shown)(PresentKind kind, const MemoryFramebuffer& framebuffer);
    // The closing pause: called once as it begins; the pause then ends.
    void (*pause)();
};
extern PlayerHostHooks player_host_hooks;

// Runs the show through the player from start-up to its end, as the window's main does, with the
// DATA of the current folder, after putting back everything an earlier run in this process left;
// returns the exit status.
int player_host_run();
