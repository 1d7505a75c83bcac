// The module: its bytes against the XM layout, and libopenmpt's view of it (load log, counts,
// duration, levels, tuning of the instruments).
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bmp_reader.hpp"
#include "datagen.hpp"
#include "song.hpp"
#include "synth.hpp"
#include "xm.hpp"

namespace {

using datagen_test::le16;
using datagen_test::le32;

const std::vector<uint8_t>& module_file() {
    static const std::vector<uint8_t> bytes = [] {
        for (auto& f : datagen::generate_all())
            if (f.path == "three.xm") return f.bytes;
        return std::vector<uint8_t>{};
    }();
    return bytes;
}

// What a walk of the file along the XM layout finds; `error` names the first thing out of place.
struct XmWalk {
    std::string error;
    int orders = 0;
    int channels = 0;
    int patterns = 0;
    int instruments = 0;
    std::set<int> effects;  // effect numbers used with a nonzero parameter, and arpeggios
};

XmWalk walk(const std::vector<uint8_t>& f) {
    XmWalk w;
    auto fail = [&](const std::string& e) {
        w.error = e;
        return w;
    };
    if (f.size() < 336) return fail("shorter than the header");
    if (std::string(f.begin(), f.begin() + 17) != "Extended Module: ") return fail("signature");
    if (f[37] != 0x1A) return fail("no 0x1A after the name");
    if (le16(f, 58) != 0x0104) return fail("version");
    if (le32(f, 60) != 276) return fail("header size");
    w.orders = int(le16(f, 64));
    w.channels = int(le16(f, 68));
    w.patterns = int(le16(f, 70));
    w.instruments = int(le16(f, 72));
    if (w.orders < 1 || w.orders > 256) return fail("order count");
    if (le16(f, 66) >= uint32_t(w.orders)) return fail("restart position");
    for (int i = 0; i < w.orders; ++i)
        if (f[80 + size_t(i)] >= w.patterns) return fail("order names a missing pattern");
    size_t at = 60 + 276;
    for (int p = 0; p < w.patterns; ++p) {
        if (at + 9 > f.size()) return fail("pattern header past the end");
        if (le32(f, at) != 9 || f[at + 4] != 0) return fail("pattern header");
        const int rows = int(le16(f, at + 5));
        const size_t packed = le16(f, at + 7);
        if (rows < 1 || rows > 256) return fail("row count");
        size_t pos = at + 9;
        const size_t end = pos + packed;
        if (end > f.size()) return fail("pattern data past the end");
        for (int cell = 0; cell < rows * w.channels; ++cell) {
            if (pos >= end) return fail("pattern " + std::to_string(p) + " has too few cells");
            uint8_t fields[5] = {0, 0, 0, 0, 0};
            const uint8_t first = f[pos];
            if (first & 0x80) {
                ++pos;
                for (int i = 0; i < 5; ++i)
                    if (first & (1u << i)) fields[i] = f[pos++];
            } else {
                for (int i = 0; i < 5; ++i) fields[i] = f[pos++];
            }
            if (pos > end) return fail("cell runs past its pattern");
            if (fields[0] > 97) return fail("note number");
            if (fields[1] > w.instruments) return fail("instrument number");
            if (fields[3] > 0x23) return fail("effect number");
            if (fields[3] != 0 || fields[4] != 0) w.effects.insert(fields[3]);
        }
        if (pos != end) return fail("pattern " + std::to_string(p) + " has bytes left over");
        at = end;
    }
    for (int i = 0; i < w.instruments; ++i) {
        if (at + 29 > f.size()) return fail("instrument header past the end");
        const size_t size = le32(f, at);
        const int samples = int(le16(f, at + 27));
        if (samples != 1 || size != 263) return fail("instrument header size or sample count");
        if (le32(f, at + 29) != 40) return fail("sample header size");
        const int vol_points = f[at + 225];
        if (vol_points > 12) return fail("envelope points");
        if ((f[at + 233] & 1) && vol_points < 1) return fail("envelope on without points");
        size_t sample_at = at + size;
        const uint32_t length = le32(f, sample_at);
        const uint32_t loop_start = le32(f, sample_at + 4);
        const uint32_t loop_length = le32(f, sample_at + 8);
        const uint8_t type = f[sample_at + 14];
        if (!(type & 0x10)) return fail("expected 16-bit samples");
        if (length % 2 || loop_start % 2 || loop_length % 2)
            return fail("odd byte count in a 16-bit sample");
        if ((type & 3) && (loop_length == 0 || loop_start + loop_length > length))
            return fail("loop outside sample");
        if (f[sample_at + 12] > 64) return fail("sample volume");
        at = sample_at + 40 + length;
        if (at > f.size()) return fail("sample data past the end");
    }
    if (at != f.size()) return fail("bytes after the last sample");
    return w;
}

TEST(ModuleLayout, WalksCleanlyToTheLastByte) {
    const XmWalk w = walk(module_file());
    ASSERT_EQ(w.error, "");
    EXPECT_GE(w.channels, 8);
    EXPECT_GE(w.patterns, 3);
    EXPECT_EQ(w.instruments, int(datagen::kInstrumentCount));
    // Arpeggio, slides up and down, tone portamento, vibrato and volume slide all play a part.
    for (int fx : {0x0, 0x1, 0x2, 0x3, 0x4, 0xA})
        EXPECT_TRUE(w.effects.count(fx)) << "effect " << fx;
}

TEST(ModuleLayout, PacksCellsBothWays) {
    // One cell with all five fields takes the plain form; others the packed one.
    datagen::XmModule m;
    m.channels = 2;
    m.orders = {0};
    datagen::XmPattern p(1, 2);
    p.at(0, 0) = {49, 1, 0x50, 0x4, 0x45};
    p.at(0, 1) = {0, 0, 0, 0xA, 0x01};
    m.patterns.push_back(p);
    datagen::XmInstrument ins;
    ins.sample.data = {0, 1000, -1000, 5};
    m.instruments.push_back(ins);
    const auto f = datagen::encode_xm(m);
    const size_t data = 336 + 9;
    ASSERT_EQ(le16(f, 336 + 7), 5u + 3u);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + data, f.begin() + data + 8),
              (std::vector<uint8_t>{49, 1, 0x50, 0x4, 0x45, 0x98, 0xA, 0x01}));
    EXPECT_EQ(walk(f).error, "");
    // Samples are stored as differences from the previous value.
    const size_t sample_data = data + 8 + 263 + 40;
    ASSERT_EQ(f.size(), sample_data + 8);
    EXPECT_EQ(int16_t(le16(f, sample_data + 2)), 1000);
    EXPECT_EQ(int16_t(le16(f, sample_data + 4)), -2000);
    EXPECT_EQ(int16_t(le16(f, sample_data + 6)), 1005);
}

// ---- through libopenmpt -------------------------------------------------------------------------

struct Log {
    std::vector<std::string> lines;
};

void collect(const char* message, void* user) {
    static_cast<Log*>(user)->lines.push_back(message);
}

struct Opened {
    Log log;
    openmpt_module* mod = nullptr;
    explicit Opened(const std::vector<uint8_t>& bytes) {
        mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), collect, &log, nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
    }
    ~Opened() {
        if (mod) openmpt_module_destroy(mod);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
};

std::vector<float> render_mono(openmpt_module* mod, int rate, size_t max_frames = SIZE_MAX) {
    std::vector<float> out;
    std::vector<float> block(2 * 4096);
    while (out.size() < max_frames) {
        const size_t n =
            openmpt_module_read_interleaved_float_stereo(mod, rate, 4096, block.data());
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i)
            out.push_back(std::fmax(std::fabs(block[2 * i]), std::fabs(block[2 * i + 1])) *
                          (block[2 * i] + block[2 * i + 1] >= 0 ? 1.0f : -1.0f));
    }
    return out;
}

TEST(ModulePlayback, OpensWithoutWarningsAndReportsWhatTheFileHolds) {
    Opened o(module_file());
    ASSERT_NE(o.mod, nullptr);
    std::string joined;
    for (const auto& l : o.log.lines) joined += l + "\n";
    EXPECT_TRUE(o.log.lines.empty()) << joined;
    const char* warnings = openmpt_module_get_metadata(o.mod, "warnings");
    EXPECT_STREQ(warnings, "");
    openmpt_free_string(warnings);
    const char* type = openmpt_module_get_metadata(o.mod, "type");
    EXPECT_STREQ(type, "xm");
    openmpt_free_string(type);

    const XmWalk w = walk(module_file());
    EXPECT_EQ(openmpt_module_get_num_channels(o.mod), w.channels);
    EXPECT_EQ(openmpt_module_get_num_patterns(o.mod), w.patterns);
    EXPECT_EQ(openmpt_module_get_num_orders(o.mod), w.orders);
    EXPECT_EQ(openmpt_module_get_num_instruments(o.mod), w.instruments);
    const double seconds = openmpt_module_get_duration_seconds(o.mod);
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 120.0);
}

TEST(ModulePlayback, PlaysOnceToItsEndLoudButUnclipped) {
    Opened o(module_file());
    ASSERT_NE(o.mod, nullptr);
    constexpr int kRate = 48000;
    const double estimate = openmpt_module_get_duration_seconds(o.mod);
    // Rendering stops by itself at the song's end (no jump loops it).
    const std::vector<float> audio = render_mono(o.mod, kRate, size_t(200 * kRate));
    const double played = double(audio.size()) / kRate;
    EXPECT_NEAR(played, estimate, 0.5);

    double peak = 0.0;
    double energy = 0.0;
    double early = 0.0;
    for (size_t i = 0; i < audio.size(); ++i) {
        peak = std::fmax(peak, std::fabs(double(audio[i])));
        energy += double(audio[i]) * audio[i];
        if (i >= size_t(4 * kRate) && i < size_t(20 * kRate)) early += double(audio[i]) * audio[i];
    }
    const double rms = std::sqrt(energy / double(audio.size()));
    const double early_rms = std::sqrt(early / (16.0 * kRate));
    EXPECT_LT(peak, 0.95);
    EXPECT_GT(peak, 0.3);
    EXPECT_GT(rms, 0.05);
    // The show lasts about twenty seconds: the song's full groove must be there by then.
    EXPECT_GE(early_rms, rms);
}

// Plays one note of an instrument alone and measures its pitch by autocorrelation.
double measured_pitch(datagen::Instrument which, uint8_t note) {
    datagen::XmModule m;
    m.channels = 2;
    m.orders = {0};
    datagen::XmPattern p(16, 2);
    p.at(0, 0) = {note, 1, 0x50, 0, 0};
    m.patterns.push_back(p);
    datagen::XmInstrument ins = datagen::make_instruments()[which - 1];
    ins.vibrato_depth = 0;
    m.instruments.push_back(ins);
    Opened o(datagen::encode_xm(m));
    if (!o.mod) return 0.0;
    constexpr int kRate = 48000;
    std::vector<float> audio = render_mono(o.mod, kRate, kRate);
    if (audio.size() < size_t(kRate / 2)) return 0.0;
    // Skip the attack; correlate 0.25 s of the steady tone. Multiples of the period correlate
    // nearly as well as the period itself, so take the first lag that comes close to the best one.
    const size_t from = kRate / 5;
    const size_t span = kRate / 4;
    const int min_lag = kRate / 1000;
    const int max_lag = kRate / 50;
    std::vector<double> corr(size_t(max_lag + 1), 0.0);
    double best = 0.0;
    for (int lag = min_lag; lag <= max_lag; ++lag) {
        double sum = 0.0;
        for (size_t i = from; i < from + span; ++i)
            sum += double(audio[i]) * audio[i + size_t(lag)];
        corr[size_t(lag)] = sum;
        best = std::fmax(best, sum);
    }
    int best_lag = min_lag;
    while (best_lag < max_lag && corr[size_t(best_lag)] < 0.8 * best) ++best_lag;
    while (best_lag < max_lag && corr[size_t(best_lag + 1)] > corr[size_t(best_lag)]) ++best_lag;
    return double(kRate) / best_lag;
}

TEST(ModulePlayback, TonalInstrumentsPlayInTune) {
    struct Case {
        datagen::Instrument ins;
        uint8_t note;
        double hz;
    };
    const Case cases[] = {
        {datagen::kBass, datagen::xm_note(9, 2), 110.0},
        {datagen::kLead, datagen::xm_note(9, 4), 440.0},
        {datagen::kArp, datagen::xm_note(9, 4), 440.0},
        {datagen::kPad, datagen::xm_note(9, 3), 220.0},
    };
    for (const Case& c : cases) {
        const double hz = measured_pitch(c.ins, c.note);
        // Within a few cents of equal temperament; the lag grid limits the precision.
        EXPECT_NEAR(hz / c.hz, 1.0, 0.012)
            << "instrument " << int(c.ins) << " played at " << hz << " Hz";
    }
}

}  // namespace
