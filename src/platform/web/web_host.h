// Pieces of the browser host that its files share. The page's script (web/three-page.js) is the
// other half: it owns the canvas, the key events, the audio output and the console panel, and the
// calls below reach it through Module.demoHost.
#pragma once
#include <cstdint>

// Whether each presented frame's hash is reported to the page.
bool web_frame_hashes_enabled();
