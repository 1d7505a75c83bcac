#include "xm.hpp"

#include <algorithm>
#include <stdexcept>

namespace datagen {

namespace {

constexpr uint32_t kHeaderSize = 276;  // from the header-size field to the end of the order table
constexpr uint32_t kPatternHeaderSize = 9;
constexpr uint32_t kInstrumentHeaderSize = 263;
constexpr uint32_t kSampleHeaderSize = 40;

struct Writer {
    std::vector<uint8_t> out;
    void u8(uint32_t v) { out.push_back(uint8_t(v & 255u)); }
    void u16(uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFFu);
        u16(v >> 16);
    }
    void text(const std::string& s, size_t size, char fill) {
        for (size_t i = 0; i < size; ++i) out.push_back(uint8_t(i < s.size() ? s[i] : fill));
    }
    void zeros(size_t n) { out.insert(out.end(), n, uint8_t(0)); }
};

std::vector<uint8_t> pack_pattern(const XmPattern& p) {
    std::vector<uint8_t> data;
    for (const XmCell& c : p.cells) {
        const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
        uint8_t mask = 0;
        for (int i = 0; i < 5; ++i)
            if (fields[i] != 0) mask = uint8_t(mask | (1u << i));
        if (mask == 0x1F) {
            // All five present: the plain form is as short as the packed one.
            data.insert(data.end(), fields, fields + 5);
            continue;
        }
        data.push_back(uint8_t(0x80u | mask));
        for (int i = 0; i < 5; ++i)
            if (fields[i] != 0) data.push_back(fields[i]);
    }
    return data;
}

void write_envelope(Writer& w, const XmEnvelope& env) {
    for (size_t i = 0; i < 12; ++i) {
        if (i < env.points.size()) {
            w.u16(env.points[i].tick);
            w.u16(env.points[i].value);
        } else {
            w.u16(0);
            w.u16(0);
        }
    }
}

uint8_t envelope_flags(const XmEnvelope& env) {
    if (env.points.empty()) return 0;
    uint8_t flags = 1;
    if (env.sustain >= 0) flags |= 2;
    if (env.loop_start >= 0 && env.loop_end >= 0) flags |= 4;
    return flags;
}

void write_instrument(Writer& w, const XmInstrument& ins) {
    const XmSample& s = ins.sample;
    const XmEnvelope& env = ins.volume_envelope;
    w.u32(kInstrumentHeaderSize);
    w.text(ins.name, 22, '\0');
    w.u8(0);   // type
    w.u16(1);  // one sample
    w.u32(kSampleHeaderSize);
    w.zeros(96);  // every note plays sample 0
    write_envelope(w, env);
    write_envelope(w, XmEnvelope{});  // no panning envelope
    w.u8(uint32_t(std::min<size_t>(env.points.size(), 12)));
    w.u8(0);
    w.u8(uint32_t(std::max(env.sustain, 0)));
    w.u8(uint32_t(std::max(env.loop_start, 0)));
    w.u8(uint32_t(std::max(env.loop_end, 0)));
    w.u8(0);
    w.u8(0);
    w.u8(0);
    w.u8(envelope_flags(env));
    w.u8(0);
    w.u8(ins.vibrato_type);
    w.u8(ins.vibrato_sweep);
    w.u8(ins.vibrato_depth);
    w.u8(ins.vibrato_rate);
    w.u16(ins.fadeout);
    w.zeros(22);

    // Sample header; lengths count bytes, two per 16-bit frame.
    w.u32(uint32_t(s.data.size()) * 2u);
    w.u32(s.loop == XmLoop::kNone ? 0u : s.loop_start * 2u);
    w.u32(s.loop == XmLoop::kNone ? 0u : s.loop_length * 2u);
    w.u8(s.volume);
    w.u8(uint8_t(s.finetune));
    w.u8(uint32_t(s.loop) | 0x10u);  // 16-bit
    w.u8(s.panning);
    w.u8(uint8_t(s.relative_note));
    w.u8(0);  // plain delta coding
    w.text(s.name, 22, '\0');

    int16_t previous = 0;
    for (int16_t v : s.data) {
        w.u16(uint16_t(uint16_t(v) - uint16_t(previous)));
        previous = v;
    }
}

}  // namespace

std::vector<uint8_t> encode_xm(const XmModule& m) {
    for (const XmPattern& p : m.patterns) {
        if (p.channels != m.channels || p.rows < 1 || p.rows > 256)
            throw std::invalid_argument("pattern does not fit the module");
    }
    if (m.orders.empty() || m.orders.size() > 256) throw std::invalid_argument("order list length");
    Writer w;
    w.text("Extended Module: ", 17, ' ');
    w.text(m.name, 20, ' ');
    w.u8(0x1A);
    w.text(m.tracker, 20, ' ');
    w.u16(0x0104);
    w.u32(kHeaderSize);
    w.u16(uint32_t(m.orders.size()));
    w.u16(m.restart);
    w.u16(uint32_t(m.channels));
    w.u16(uint32_t(m.patterns.size()));
    w.u16(uint32_t(m.instruments.size()));
    w.u16(m.linear_frequencies ? 1u : 0u);
    w.u16(m.speed);
    w.u16(m.bpm);
    for (size_t i = 0; i < 256; ++i) w.u8(i < m.orders.size() ? m.orders[i] : 0u);

    for (const XmPattern& p : m.patterns) {
        const std::vector<uint8_t> data = pack_pattern(p);
        w.u32(kPatternHeaderSize);
        w.u8(0);  // packing type
        w.u16(uint32_t(p.rows));
        w.u16(uint32_t(data.size()));
        w.out.insert(w.out.end(), data.begin(), data.end());
    }
    for (const XmInstrument& ins : m.instruments) write_instrument(w, ins);
    return w.out;
}

}  // namespace datagen
