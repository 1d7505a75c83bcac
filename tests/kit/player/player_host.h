// The one in-process host of the shared player, for the player's tests and the seek benchmarks:
// the show in this process over a memory framebuffer nothing shows, every key through the
// player's record, silent music, and the player's own flows of the present and the wait over a
// clock that jumps to whatever the player waits for. It hands control to the caller, who plays
// the viewer: at every frame drawn, and whenever the player waits for events (a frame held while
// paused, the closing pause). While the player runs unseen the console is muted, as the window
// mutes it.
#pragma once
#include <cstdint>

#include "kit/display/memory_framebuffer.h"
#include "kit/player/player.h"

struct PlayerHostHooks {
    // A frame drawn, in the framebuffer as the display has it.
    void (*shown)(PresentKind kind, const MemoryFramebuffer& framebuffer);
    // The player waits for the viewer's events: while a frame is held (player_holds_frame()) or
    // while the show waits (the closing pause).
    void (*waiting)();
};
extern PlayerHostHooks player_host_hooks;
// The show's console is muted for the whole run (the benchmarks; tests that do not read it).
extern bool player_host_quiet;

// Runs the show through the player from start-up to its end, as the window's main does, with the
// DATA of the current folder, after putting back everything an earlier run in this process left;
// returns the exit status.
int player_host_run();
// The host's clock, in microseconds.
int64_t player_host_now_us();
