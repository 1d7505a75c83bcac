// FastTracker 2 extended modules (XM, version 0x0104): the records and their encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

inline constexpr uint8_t kKeyOff = 97;

// Effect numbers of the pattern effect column.
enum XmEffect : uint8_t {
    kFxArpeggio = 0x0,
    kFxPortaUp = 0x1,
    kFxPortaDown = 0x2,
    kFxTonePorta = 0x3,
    kFxVibrato = 0x4,
    kFxPanning = 0x8,
    kFxVolumeSlide = 0xA,
    kFxSetVolume = 0xC,
    kFxExtended = 0xE,
    kFxSpeed = 0xF,
};

struct XmCell {
    uint8_t note = 0;        // 1 = C-0 ... 96 = B-7, 97 = key off, 0 = none
    uint8_t instrument = 0;  // 1-based, 0 = none
    uint8_t volume = 0;      // volume column byte: 0x10 + 0..64 sets the volume, 0 = none
    uint8_t effect = 0;
    uint8_t param = 0;
    bool empty() const {
        return note == 0 && instrument == 0 && volume == 0 && effect == 0 && param == 0;
    }
};

struct XmPattern {
    int rows = 64;
    int channels = 0;
    std::vector<XmCell> cells;  // row by row

    XmPattern(int row_count, int channel_count)
        : rows(row_count),
          channels(channel_count),
          cells(size_t(row_count) * size_t(channel_count)) {}
    XmCell& at(int row, int channel) {
        return cells[size_t(row) * size_t(channels) + size_t(channel)];
    }
    const XmCell& at(int row, int channel) const {
        return cells[size_t(row) * size_t(channels) + size_t(channel)];
    }
};

struct XmEnvelopePoint {
    uint16_t tick;
    uint16_t value;  // 0..64
};

struct XmEnvelope {
    std::vector<XmEnvelopePoint> points;  // at most 12; none means the envelope is off
    int sustain = -1;                     // point index, -1 = none
    int loop_start = -1;
    int loop_end = -1;
};

enum class XmLoop : uint8_t { kNone = 0, kForward = 1, kPingPong = 2 };

struct XmSample {
    std::string name;
    std::vector<int16_t> data;  // 16-bit signed, stored delta coded
    uint32_t loop_start = 0;    // in sample frames
    uint32_t loop_length = 0;
    XmLoop loop = XmLoop::kNone;
    uint8_t volume = 64;
    int8_t finetune = 0;  // 1/128 semitone
    uint8_t panning = 128;
    int8_t relative_note = 0;
};

struct XmInstrument {
    std::string name;
    XmSample sample;
    XmEnvelope volume_envelope;
    uint16_t fadeout = 0;
    uint8_t vibrato_type = 0;
    uint8_t vibrato_sweep = 0;
    uint8_t vibrato_depth = 0;
    uint8_t vibrato_rate = 0;
};

struct XmModule {
    std::string name;
    std::string tracker;
    int channels = 8;
    uint16_t speed = 6;  // ticks per row
    uint16_t bpm = 125;
    bool linear_frequencies = true;
    uint16_t restart = 0;
    std::vector<uint8_t> orders;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

std::vector<uint8_t> encode_xm(const XmModule& module);

// XM note number of a note name's pitch class (0 = C) and octave: note(9, 4) is A-4.
inline uint8_t xm_note(int pitch_class, int octave) {
    return uint8_t(octave * 12 + pitch_class + 1);
}

}  // namespace datagen
