// The module player of the desktop hosts: libopenmpt behind the kit's registry
// (kit/music/music_kit.h). Each host supplies a sound output (the music_output_* calls
// at the end); when it has none to offer, the kit plays on a silent device: the module is current,
// but nothing renders it and nothing is heard.
//
// Threads: the registry's calls run on the show's thread and never wait for a decode: every
// loaded module is decoded by a thread of its own, and a play asked for while it decodes starts
// when the decode is done (a module that does not decode stays silent). music_core_mix runs on
// the output's own audio thread. A module is handed to the mixer by an atomic pointer and taken
// back only after the output has confirmed that no mix still uses it, so the mixer takes no lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kit/video/video_timing.h"

// Every output of the kit runs at kSoundSampleRate, stereo, 16-bit samples.

enum class MusicDevice : uint8_t {
    none,    // not initialised (or closed)
    output,  // the host's sound output, mixing on its own thread
    silent,  // no output could be opened: modules "play" unheard
};

// The device chosen by the last initialise.
MusicDevice music_core_device();

// Mixes the current module into `frames` interleaved stereo frames (left, right), filling all of
// them: silence when no module plays, its decode is not done yet, or its song has ended. Takes
// no lock, allocates nothing and never blocks, so an audio callback can call it.
void music_core_mix(int16_t* out, uint32_t frames);

// Pauses or resumes what plays: while paused every mix is silence and the song stands still. The
// kit's calls leave it as it is.
void music_core_set_paused(bool paused);
// Moves the current module (or the one a play waits to start) to `seconds` from its start; past
// the song's end it is silent. A later play starts from the first order again.
void music_core_set_position(double seconds);
// Where the current module stands, in seconds from its start; 0 when none plays.
double music_core_position();

// True while a loaded module is still being decoded.
bool music_core_decoding();
// Waits until every loaded module has been decoded (and a play asked for meanwhile started).
void music_core_finish_decoding();

// Whether the modules loaded from now on are decoded (the default). A host whose run needs no
// sound turns it off: a module is still checked at load and taken, but plays unheard, and a
// render of it is silence.
void music_core_set_decoding(bool decode);

// Receives rendered audio: `frames` interleaved stereo frames. Returns false to stop the render.
using MusicSink = bool (*)(const int16_t* samples, uint32_t frames, void* user);

// Renders the current module offline from its first order, as play started it, into exactly
// `frames` frames (silence after the song's end, or throughout when no module plays). It waits
// for the module's decode, then works on a fresh copy of the module without dither, so every
// render of the same module gives the same samples, and it leaves the playing module alone.
// Returns false when the sink refused a chunk.
bool music_core_render(uint64_t frames, MusicSink sink, void* user);

// ---- Supplied by each host ----

// Opens the host's sound output at kSoundSampleRate, stereo, 16-bit, calling music_core_mix from
// its own thread, and starts it. Returns false, printing nothing, when none can be opened.
bool music_output_open();
// Returns once every music_core_mix call that began before this call has returned.
void music_output_sync();
// Stops the output and gives it back; no music_core_mix call runs afterwards.
void music_output_close();
