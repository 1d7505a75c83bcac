// A tiny extended module (XM) built in memory for the music tests: one pattern of `rows` rows at
// speed 6, 125 BPM (0.12 s a row), two channels, one instrument with a looped 8-bit square-wave
// sample. Channel 0 starts a note on row 0 that rings until the song ends.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace xm_fixture {

constexpr double kSecondsPerRow = 6 * 2.5 / 125;

inline void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void put_text(std::vector<uint8_t>& out, const char* text, std::size_t field) {
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < field; ++i)
        out.push_back(i < length ? static_cast<uint8_t>(text[i]) : 0);
}

inline std::vector<uint8_t> make_module(int rows = 8) {
    std::vector<uint8_t> out;
    put_text(out, "Extended Module: ", 17);
    put_text(out, "fixture", 20);
    out.push_back(0x1A);
    put_text(out, "music tests", 20);
    put(out, 0x0104, 2);                             // format version
    put(out, 276, 4);                                // header size from here on
    put(out, 1, 2);                                  // song length in orders
    put(out, 0, 2);                                  // restart position
    put(out, 2, 2);                                  // channels
    put(out, 1, 2);                                  // patterns
    put(out, 1, 2);                                  // instruments
    put(out, 1, 2);                                  // linear frequency table
    put(out, 6, 2);                                  // ticks per row
    put(out, 125, 2);                                // BPM
    for (int i = 0; i < 256; ++i) out.push_back(0);  // order table: pattern 0

    // Pattern 0, packed: row 0 has C-4 with instrument 1 on channel 0, every other cell is empty.
    std::vector<uint8_t> cells = {0x83, 49, 1, 0x80};
    for (int r = 1; r < rows; ++r) cells.insert(cells.end(), {0x80, 0x80});
    put(out, 9, 4);  // pattern header size
    out.push_back(0);
    put(out, static_cast<uint32_t>(rows), 2);
    put(out, static_cast<uint32_t>(cells.size()), 2);
    out.insert(out.end(), cells.begin(), cells.end());

    // Instrument 1: a 263-byte header with one sample, no envelopes.
    const std::size_t instrument_start = out.size();
    put(out, 263, 4);
    put_text(out, "square", 22);
    out.push_back(0);
    put(out, 1, 2);   // samples
    put(out, 40, 4);  // sample header size
    while (out.size() < instrument_start + 263) out.push_back(0);

    // The sample: 32 frames of a square wave, looped forward, stored as byte deltas.
    int8_t wave[32];
    for (int i = 0; i < 32; ++i) wave[i] = i < 16 ? 64 : -64;
    put(out, 32, 4);     // length
    put(out, 0, 4);      // loop start
    put(out, 32, 4);     // loop length
    out.push_back(48);   // volume
    out.push_back(0);    // finetune
    out.push_back(1);    // forward loop, 8-bit
    out.push_back(128);  // panning
    out.push_back(0);    // relative note
    out.push_back(0);
    put_text(out, "square", 22);
    int8_t previous = 0;
    for (int8_t s : wave) {
        out.push_back(static_cast<uint8_t>(s - previous));
        previous = s;
    }
    return out;
}

// A damaged module: its header claims 0xFFFF bytes and a song of 0xFFFF orders. The header is
// padded out to that size, so the library takes the file, but working out how long 65535 orders
// of a 256-row pattern play keeps its decode busy for a long while (most of a second).
inline std::vector<uint8_t> make_slow_module() {
    std::vector<uint8_t> out = make_module(256);
    constexpr std::size_t kHeaderSizeAt = 60;  // counted from there
    constexpr std::size_t kSongLengthAt = 64;
    constexpr uint32_t kHeaderSize = 0xFFFF;
    out.insert(out.begin() + kHeaderSizeAt + 276, kHeaderSize - 276, 0);
    for (int i = 0; i < 4; ++i)
        out[kHeaderSizeAt + i] = static_cast<uint8_t>(kHeaderSize >> (8 * i));
    out[kSongLengthAt] = 0xFF;
    out[kSongLengthAt + 1] = 0xFF;
    return out;
}

// A four-channel ProTracker module ("M.K."), one empty pattern: a format the library reads, but
// not an extended module.
inline std::vector<uint8_t> make_protracker_module() {
    std::vector<uint8_t> out(1084 + 64 * 4 * 4, 0);
    std::memcpy(out.data(), "not an xm", 9);
    out[950] = 1;  // song length
    out[951] = 127;
    std::memcpy(out.data() + 1080, "M.K.", 4);
    return out;
}

inline bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace xm_fixture
