// The video host: the show compiled a second time for the page's "Download video", run in a
// worker to its end as fast as the encoder takes the frames. It times the frames as three-capture's
// --video does (every present 1/fps s, a wait as that many copies of the frame on show) and tells
// the worker's script (web/video-worker.js) what to encode through Module.videoHost.
//
// The JavaScript in EM_JS bodies avoids `!==`, `===` and `=>`: clang-format splits them into
// tokens the JavaScript minifier cannot read.
#pragma once
#include <cstdint>

// Presents so far, and the milliseconds the show has waited.
uint32_t web_video_frames();
uint64_t web_video_waited_ms();

// Sample frames at 48 kHz the sound track covers by now, as the capture counts them.
uint64_t web_video_sound_frames();

// The module playing at the first present, for the sound track (none: silence).
void web_video_first_present();

struct KeyEvent;
// The events the show receives, after as many presents as each says.
void web_video_set_script(const KeyEvent* events, uint32_t count);
