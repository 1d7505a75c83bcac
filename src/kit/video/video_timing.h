// The video timing rule of every recording of the show (three-capture's videos and sound track,
// the page's Download video): the show's frames at a fixed rate, its waits held on the frame on
// show, and a sound track that lasts as long.
#pragma once
#include <cstdint>

// The sample rate of every sound output and track: the window's device, the capture's WAV and
// videos, the page's video.
inline constexpr int32_t kSoundSampleRate = 48000;

// Sample frames the sound covers after `frames` frames at `fps` (each 1/fps s, the whole rounded
// to the nearest sample) and `waited_ms` milliseconds of the show's waits.
uint64_t video_sound_frames(uint64_t frames, uint32_t fps, uint64_t waited_ms);
// Copies of the frame on show that a wait of `milliseconds` lasts at `fps`, to the nearest frame.
uint32_t video_held_copies(uint32_t milliseconds, uint32_t fps);
