// Pieces of the browser host that its files share. The page's script (web/three-page.js) is the
// other half: it owns the canvas, the key events, the audio output and the console panel, and the
// calls below reach it through Module.demoHost.
#pragma once
#include <cstdint>

// Delivers to the attached keyboard handler the scripted key events due after `frames` presented
// frames, then the bytes of the key events the page has queued since the last call.
void web_deliver_keys(uint32_t frames);

// Whether each presented frame's hash is reported to the page.
bool web_frame_hashes_enabled();

// 64-bit FNV-1a of `length` bytes with the offset basis of the desktop tests' frame_hash
// (tests/support/capture_run.cpp), so that frame hashes compare with theirs.
uint64_t web_fnv1a(const uint8_t* data, uint32_t length);
