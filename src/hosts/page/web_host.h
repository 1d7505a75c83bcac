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

// The page's part of the player's host (kit/host/host.h) is in web_services.cpp: its clock, the
// canvas, the waits (host_wait_refresh: until the first animation frame at or after `due_us`,
// give or take half a refresh; with kNextRefresh, the next animation frame; false when the
// viewer acted first), the console panel and the music. The player runs the presents, the waits
// and the key poll.
// The frame just presented onto the canvas (and its hash to the page).
void web_display_draw();

// The page's clock (performance.now), in microseconds.
int64_t web_now_us();

// A seek's new run is about to start: what the panel collected of the run before is dropped.
void web_rewind_host();

// Which show keys the viewer holds now, by the show's key code.
void web_keyboard_physical(uint8_t held[256]);
