#include "kit/video/video_timing.h"

uint64_t video_sound_frames(uint64_t frames, uint32_t fps, uint64_t waited_ms) {
    const uint64_t rate = static_cast<uint64_t>(kSoundSampleRate);
    return (frames * rate * 2 + fps) / (2 * uint64_t{fps}) + waited_ms * rate / 1000;
}

uint32_t video_held_copies(uint32_t milliseconds, uint32_t fps) {
    return static_cast<uint32_t>((uint64_t{milliseconds} * fps * 2 + 1000) / 2000);
}
