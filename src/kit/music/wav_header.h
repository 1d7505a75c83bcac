// The canonical 44-byte header of a PCM WAV file.
#pragma once
#include <cstdint>

inline constexpr uint32_t kWavHeaderBytes = 44;

// Fills `out` for `data_bytes` bytes of interleaved integer samples of `bits` bits, `channels`
// channels at `sample_rate` frames a second.
void wav_header(uint8_t* out, uint32_t sample_rate, uint16_t channels, uint16_t bits,
                uint32_t data_bytes);
