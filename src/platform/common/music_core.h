// The module player shared by the desktop hosts: libopenmpt behind the kit's operations
// (platform/music_player.h). Each host supplies a sound output (the music_output_* calls at the
// end); when it has none to offer, the kit plays on a silent device: the module is current, but
// nothing renders it and nothing is heard.
//
// Threads: the kit's operations run on the show's thread; music_core_mix runs on the output's
// own audio thread. A module is handed to the mixer by an atomic pointer and taken back only after
// the output has confirmed that no mix still uses it, so the mixer takes no lock of the show's.
#pragma once
#include <cstddef>
#include <cstdint>

// The rate every output of the kit runs at: 48 kHz, stereo, 16-bit samples.
constexpr int32_t kMusicSampleRate = 48000;

// Largest module file the kit reads.
constexpr std::size_t kMusicMaxFileBytes = std::size_t{64} << 20;

enum class MusicDevice : uint8_t {
    none,    // not initialised (or closed)
    output,  // the host's sound output, mixing on its own thread
    silent,  // no output could be opened: modules "play" unheard
};

// The device chosen by the last initialise.
MusicDevice music_core_device();

// The handle of the module the last play started, or null (none played, or freed since).
const void* music_core_current();

// Mixes the current module into `frames` interleaved stereo frames (left, right), filling all of
// them: silence when no module plays or its song has ended. Takes no lock, allocates nothing and
// never blocks, so an audio callback can call it.
void music_core_mix(int16_t* out, uint32_t frames);

// Receives rendered audio: `frames` interleaved stereo frames. Returns false to stop the render.
using MusicSink = bool (*)(const int16_t* samples, uint32_t frames, void* user);

// Renders the current module offline from its first order, as play started it, into exactly
// `frames` frames (silence after the song's end, or throughout when no module plays). It works on
// a fresh copy of the module without dither, so every render of the same module gives the same
// samples, and it leaves the playing module alone. Returns false when the sink refused a chunk.
bool music_core_render(uint64_t frames, MusicSink sink, void* user);

// ---- Supplied by each host ----

// Opens the host's sound output at kMusicSampleRate, stereo, 16-bit, calling music_core_mix from
// its own thread, and starts it. Returns false, printing nothing, when none can be opened.
bool music_output_open();
// Returns once every music_core_mix call that began before this call has returned.
void music_output_sync();
// Stops the output and gives it back; no music_core_mix call runs afterwards.
void music_output_close();
