// Pieces of the browser host that its files share. The page's script (web/three-page.js) is the
// other half: it owns the canvas, the key events, the controls, the audio output and the console
// panel, and the calls below reach it through Module.demoHost.
//
// The show runs under Asyncify: every wait below returns to the browser and resumes when the
// page resolves it. The page resolves a pending wait early whenever the viewer acts (a host key,
// a control), so that a pause or a seek takes effect at once. While the player is hidden (a seek
// winds the run down or replays it unseen) nothing waits at all.
//
// The JavaScript in EM_JS bodies avoids `!==`, `===` and `=>`: clang-format splits them into
// tokens the JavaScript minifier cannot read.
#pragma once
#include <cstdint>

// Whether each shown frame's hash is reported to the page.
bool web_frame_hashes_enabled();

// The page's clock (performance.now), in microseconds.
int64_t web_now_us();
// One refresh of the display the page is shown on, as the page measures its animation frames.
int64_t web_refresh_us();
// Until the first animation frame at or after `due_us` (give or take half a refresh); with a
// negative `due_us`, the next animation frame. Returns early when the show is paused or a seek
// begins.
void web_wait_frame_at(int64_t due_us);
// At most `milliseconds`, less when the viewer acts.
void web_wait_viewer(uint32_t milliseconds);

// Shows the last frame presented if a later one was to replace it in the same refresh: called
// where the show stops presenting for a while (a wait, a held frame, the end), so that the canvas
// then shows the frame the show is at.
void web_display_catch_up();

// Makes the console panel, the music and the player's idea of the display follow the player
// after anything may have changed it: the panel collects a hidden run's output apart, the music
// pauses with the show and moves to the frame a step or a seek shows.
void web_follow_player();
// A seek's new run is about to start: what the panel collected of the run before is dropped.
void web_rewind_host();

// Which show keys the viewer holds now, by the show's key code.
void web_keyboard_physical(uint8_t held[256]);
