#include "synth.hpp"

#include <cmath>

#include "detmath.hpp"

namespace datagen {

namespace {

constexpr double kDrumRate = 44100.0;
constexpr double kMiddleC = 261.6255653005986;  // C-4 in equal temperament from A-4 = 440 Hz

// ---- helpers ------------------------------------------------------------------------------------

std::vector<int16_t> to_pcm(const std::vector<double>& v, double peak = 30000.0) {
    double top = 0.0;
    for (double x : v) top = std::fmax(top, std::fabs(x));
    const double k = top > 0.0 ? peak / top : 0.0;
    std::vector<int16_t> out;
    out.reserve(v.size());
    for (double x : v) out.push_back(int16_t(std::floor(x * k + 0.5)));
    return out;
}

// Per-frame factor of an exponential decay with the time constant tau (seconds).
double decay_factor(double tau, double rate) {
    return det_exp(-1.0 / (tau * rate));
}

struct Partial {
    int cycles;  // whole cycles over the loop, so the loop joins without a step
    double amp;
};

// A sum of sines of whole cycle counts over `length` frames, each with its own fixed phase.
std::vector<double> periodic(int length, const std::vector<Partial>& partials, uint32_t seed) {
    std::vector<double> table(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) table[size_t(i)] = det_sin(2.0 * kPi * i / length);
    std::vector<double> out(size_t(length), 0.0);
    uint32_t n = 0;
    for (const Partial& p : partials) {
        const int64_t offset = int64_t(hash2(int32_t(n++), p.cycles, seed) % uint32_t(length));
        for (int t = 0; t < length; ++t) {
            const int64_t index = (int64_t(p.cycles) * t + offset) % length;
            out[size_t(t)] += p.amp * table[size_t(index)];
        }
    }
    return out;
}

double lowpass(int harmonic, double cutoff) {
    const double r = harmonic / cutoff;
    return 1.0 / (1.0 + r * r);
}

// Harmonics of a sawtooth (or with odd_only a square) of `cycles` per loop, softened above cutoff.
void add_wave(std::vector<Partial>& out, int cycles, int harmonics, double gain, double cutoff,
              bool odd_only = false) {
    for (int h = 1; h <= harmonics; ++h) {
        if (odd_only && h % 2 == 0) continue;
        out.push_back({cycles * h, gain * lowpass(h, cutoff) / h});
    }
}

// A loop of `length` frames tuned so one `period` is one cycle of C-4.
XmSample looped(std::vector<double> frames, int loop_start, int period, const char* name) {
    XmSample s;
    s.name = name;
    s.data = to_pcm(frames);
    s.loop = XmLoop::kForward;
    s.loop_start = uint32_t(loop_start);
    s.loop_length = uint32_t(frames.size()) - uint32_t(loop_start);
    tune_sample(s, kMiddleC * period);
    return s;
}

XmSample one_shot(const std::vector<double>& frames, const char* name) {
    XmSample s;
    s.name = name;
    s.data = to_pcm(frames);
    tune_sample(s, kDrumRate);
    return s;
}

// Cubic soft saturation for |x| <= 1.
double saturate(double x) {
    if (x > 1.0) x = 1.0;
    if (x < -1.0) x = -1.0;
    return x * (1.5 - 0.5 * x * x);
}

// ---- drums --------------------------------------------------------------------------------------

std::vector<double> kick() {
    const int n = int(0.42 * kDrumRate);
    std::vector<double> v(static_cast<size_t>(n));
    Rng rng{101u};
    double phase = 0.0;
    double sweep = 1.0;
    double body = 1.0;
    double click = 1.0;
    double noise_lp = 0.0;
    const double sweep_k = decay_factor(0.028, kDrumRate);
    const double body_k = decay_factor(0.20, kDrumRate);
    const double click_k = decay_factor(0.004, kDrumRate);
    for (int t = 0; t < n; ++t) {
        const double freq = 46.0 + 140.0 * sweep;
        phase += freq / kDrumRate;
        phase -= std::floor(phase);
        const double attack = t < 90 ? t / 90.0 : 1.0;
        noise_lp += (rng.bipolar() - noise_lp) * 0.3;
        const double x = det_sin(2.0 * kPi * phase) * body * attack * 1.3 + noise_lp * click * 0.5;
        v[size_t(t)] = saturate(x);
        sweep *= sweep_k;
        body *= body_k;
        click *= click_k;
    }
    return v;
}

std::vector<double> snare() {
    const int n = int(0.32 * kDrumRate);
    std::vector<double> v(static_cast<size_t>(n));
    Rng rng{202u};
    double tone = 1.0;
    double hiss = 1.0;
    double previous = 0.0;
    double high = 0.0;
    double low = 0.0;
    const double tone_k = decay_factor(0.05, kDrumRate);
    const double hiss_k = decay_factor(0.13, kDrumRate);
    for (int t = 0; t < n; ++t) {
        const double s = double(t) / kDrumRate;
        const double body = det_sin(2.0 * kPi * 185.0 * s) + 0.5 * det_sin(2.0 * kPi * 332.0 * s);
        const double white = rng.bipolar();
        high = 0.86 * (high + white - previous);  // high pass
        previous = white;
        low += (high - low) * 0.55;  // and a gentle top cut
        const double attack = t < 40 ? t / 40.0 : 1.0;
        v[size_t(t)] = (0.55 * body * tone + 0.9 * low * hiss) * attack;
        tone *= tone_k;
        hiss *= hiss_k;
    }
    return v;
}

// Six detuned square waves and some noise, high passed: the classic metallic hat.
std::vector<double> metal(double seconds, double tau, double noise_mix, uint32_t seed) {
    static constexpr double kFreqs[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    const int n = int(seconds * kDrumRate);
    std::vector<double> v(static_cast<size_t>(n));
    Rng rng{seed};
    double phases[6] = {0.0, 0.13, 0.41, 0.67, 0.29, 0.83};
    double env = 1.0;
    const double env_k = decay_factor(tau, kDrumRate);
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    for (int t = 0; t < n; ++t) {
        double x = 0.0;
        for (int i = 0; i < 6; ++i) {
            phases[i] += kFreqs[i] * 3.2 / kDrumRate;
            phases[i] -= std::floor(phases[i]);
            x += phases[i] < 0.5 ? 1.0 : -1.0;
        }
        x = x / 6.0 + noise_mix * rng.bipolar();
        y1 = 0.8 * (y1 + x - x1);  // two high-pass stages
        x1 = x;
        y2 = 0.8 * (y2 + y1 - x2);
        x2 = y1;
        const double attack = t < 20 ? t / 20.0 : 1.0;
        v[size_t(t)] = y2 * env * attack;
        env *= env_k;
    }
    return v;
}

// ---- tonal instruments --------------------------------------------------------------------------

// Bass: a bright pluck that settles into a round, filtered saw with a strong fundamental.
XmSample bass() {
    constexpr int kPeriod = 256;
    constexpr int kAttackCycles = 24;
    std::vector<Partial> steady;
    add_wave(steady, 1, 48, 1.0, 4.0);
    steady.push_back({1, 0.7});
    std::vector<Partial> bright;
    for (int h = 1; h <= 48; ++h) bright.push_back({h, (lowpass(h, 16.0) - lowpass(h, 4.0)) / h});
    const std::vector<double> base = periodic(kPeriod, steady, 11u);
    const std::vector<double> extra = periodic(kPeriod, bright, 11u);
    const int attack = kPeriod * kAttackCycles;
    std::vector<double> v(static_cast<size_t>(attack + kPeriod));
    for (int t = 0; t < int(v.size()); ++t) {
        const double w = t < attack ? 1.0 - double(t) / attack : 0.0;
        v[size_t(t)] = base[size_t(t % kPeriod)] + w * w * extra[size_t(t % kPeriod)];
    }
    return looped(std::move(v), attack, kPeriod, "bass");
}

// Lead: a saw and a slightly sharp square beating slowly against each other.
XmSample lead() {
    constexpr int kPeriod = 128;
    constexpr int kCycles = 128;  // the square runs one cycle more per loop: 13.5 cents sharp
    std::vector<Partial> p;
    add_wave(p, kCycles, 14, 1.0, 9.0);
    add_wave(p, kCycles + 1, 13, 0.55, 7.0, true);
    return looped(periodic(kPeriod * kCycles, p, 22u), 0, kPeriod, "lead");
}

// Pluck for the arpeggios: a hollow 25 % pulse.
XmSample arp() {
    constexpr int kPeriod = 128;
    std::vector<Partial> p;
    for (int h = 1; h <= 16; ++h) {
        const double a = det_sin(kPi * h * 0.25) / h;
        if (std::fabs(a) > 1e-9) p.push_back({h, a * lowpass(h, 10.0)});
    }
    return looped(periodic(kPeriod, p, 33u), 0, kPeriod, "arp");
}

// Pad: three saws spread by about 17 cents, softly filtered.
XmSample pad() {
    constexpr int kPeriod = 128;
    constexpr int kCycles = 100;
    std::vector<Partial> p;
    add_wave(p, kCycles - 1, 24, 1.0, 6.0);
    add_wave(p, kCycles, 24, 1.0, 6.0);
    add_wave(p, kCycles + 1, 24, 1.0, 6.0);
    return looped(periodic(kPeriod * kCycles, p, 44u), 0, kPeriod, "pad");
}

// Riser: noise through a resonance, looped; a slide upward sweeps its colour.
XmSample riser() {
    constexpr int kLength = 16384;
    std::vector<double> v(kLength);
    Rng rng{505u};
    const double r = 0.985;
    const double c = 2.0 * r * det_cos(2.0 * kPi * 0.035);
    double y1 = 0.0;
    double y2 = 0.0;
    for (int t = 0; t < kLength; ++t) {
        const double y = rng.bipolar() + c * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        v[size_t(t)] = y;
    }
    // Cross-fade the tail into the head so the loop has no seam.
    constexpr int kFade = 1024;
    std::vector<double> out(v.begin(), v.end() - kFade);
    for (int i = 0; i < kFade; ++i) {
        const double k = double(i) / kFade;
        out[size_t(i)] = out[size_t(i)] * k + v[size_t(kLength - kFade + i)] * (1.0 - k);
    }
    XmSample s;
    s.name = "riser";
    s.data = to_pcm(out);
    s.loop = XmLoop::kForward;
    s.loop_length = uint32_t(out.size());
    tune_sample(s, 22050.0);
    return s;
}

XmInstrument instrument(const char* name, XmSample sample, uint8_t volume, uint8_t panning,
                        XmEnvelope env = {}, uint16_t fadeout = 0) {
    XmInstrument ins;
    ins.name = name;
    ins.sample = std::move(sample);
    ins.sample.volume = volume;
    ins.sample.panning = panning;
    ins.volume_envelope = std::move(env);
    ins.fadeout = fadeout;
    return ins;
}

}  // namespace

void tune_sample(XmSample& sample, double rate_at_c4) {
    // FT2 plays C-4 of an untuned sample at 8363 frames per second.
    const double semitones = 12.0 * det_log2(rate_at_c4 / 8363.0);
    const double whole = std::floor(semitones + 0.5);
    sample.relative_note = int8_t(whole);
    sample.finetune = int8_t(std::floor((semitones - whole) * 128.0 + 0.5));
}

std::vector<XmInstrument> make_instruments() {
    std::vector<XmInstrument> list;
    list.push_back(instrument("kick", one_shot(kick(), "kick"), 64, 128));
    list.push_back(instrument("snare", one_shot(snare(), "snare"), 64, 120));
    list.push_back(
        instrument("closed hat", one_shot(metal(0.10, 0.018, 0.6, 303u), "closed hat"), 30, 168));
    list.push_back(
        instrument("open hat", one_shot(metal(0.45, 0.15, 0.6, 404u), "open hat"), 26, 176));
    list.push_back(instrument("crash", one_shot(metal(1.30, 0.42, 1.6, 606u), "crash"), 30, 96));
    list.push_back(instrument("bass", bass(), 52, 128,
                              {{{0, 64}, {3, 58}, {12, 46}, {30, 40}}, 3, -1, -1}, 0x600));
    XmInstrument lead_ins = instrument("lead", lead(), 40, 128,
                                       {{{0, 36}, {2, 64}, {10, 54}, {24, 50}}, 3, -1, -1}, 0x300);
    lead_ins.vibrato_sweep = 40;
    lead_ins.vibrato_depth = 2;
    lead_ins.vibrato_rate = 8;
    list.push_back(std::move(lead_ins));
    list.push_back(instrument("arp", arp(), 28, 96,
                              {{{0, 64}, {4, 40}, {12, 18}, {24, 6}, {40, 0}}, -1, -1, -1}, 0x800));
    XmInstrument pad_ins = instrument("pad", pad(), 24, 128,
                                      {{{0, 0}, {30, 44}, {60, 56}, {90, 52}}, 3, -1, -1}, 0x100);
    pad_ins.vibrato_sweep = 80;
    pad_ins.vibrato_depth = 2;
    pad_ins.vibrato_rate = 5;
    list.push_back(std::move(pad_ins));
    list.push_back(instrument("riser", riser(), 30, 128, {{{0, 64}}, 0, -1, -1}, 0x400));
    return list;
}

}  // namespace datagen
