#include "kit/music/wav_header.h"

#include <cstring>

#include "images/little_endian.h"

void wav_header(uint8_t* out, uint32_t sample_rate, uint16_t channels, uint16_t bits,
                uint32_t data_bytes) {
    const uint16_t frame_bytes = static_cast<uint16_t>(channels * (bits / 8));
    std::memcpy(out, "RIFF", 4);
    put_le32(out + 4, 36 + data_bytes);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put_le32(out + 16, 16);  // PCM format chunk
    put_le16(out + 20, 1);   // integer PCM
    put_le16(out + 22, channels);
    put_le32(out + 24, sample_rate);
    put_le32(out + 28, sample_rate * frame_bytes);
    put_le16(out + 32, frame_bytes);
    put_le16(out + 34, bits);
    std::memcpy(out + 36, "data", 4);
    put_le32(out + 40, data_bytes);
}
