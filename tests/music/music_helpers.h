// What the music tests look for in mixed audio.
#pragma once
#include <cstdint>
#include <vector>

namespace music_test {

// Index of the first stereo frame with a sample that is not 0 from `from` on, or -1.
inline int64_t first_sound(const std::vector<int16_t>& samples, int64_t from = 0) {
    for (int64_t i = from * 2; i < static_cast<int64_t>(samples.size()); ++i)
        if (samples[i] != 0) return i / 2;
    return -1;
}

// Index of the last stereo frame with a sample that is not 0, or -1.
inline int64_t last_sound(const std::vector<int16_t>& samples) {
    for (int64_t i = static_cast<int64_t>(samples.size()) - 1; i >= 0; --i)
        if (samples[i] != 0) return i / 2;
    return -1;
}

}  // namespace music_test
