// xm_render MODULE [OUT.wav]: loads a module with libopenmpt, prints what the player reports about
// it (log lines, channels, patterns, duration) and the peak and loudness of the whole song, and
// optionally writes it as a 16-bit stereo WAV file. A listening and checking aid, not part of the
// build's output.
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void log_line(const char* message, void*) {
    std::printf("log: %s\n", message);
}

void put16(std::ofstream& out, uint32_t v) {
    const char b[2] = {char(v & 255u), char((v >> 8) & 255u)};
    out.write(b, 2);
}

void put32(std::ofstream& out, uint32_t v) {
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: xm_render MODULE [OUT.wav]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    if (file.empty()) {
        std::fprintf(stderr, "xm_render: cannot read %s\n", argv[1]);
        return 1;
    }
    openmpt_module* mod = openmpt_module_create_from_memory2(
        file.data(), file.size(), log_line, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
        std::fprintf(stderr, "xm_render: libopenmpt cannot open %s\n", argv[1]);
        return 1;
    }
    std::printf("channels %d, patterns %d, orders %d, instruments %d, duration %.2f s\n",
                openmpt_module_get_num_channels(mod), openmpt_module_get_num_patterns(mod),
                openmpt_module_get_num_orders(mod), openmpt_module_get_num_instruments(mod),
                openmpt_module_get_duration_seconds(mod));
    constexpr int kRate = 48000;
    std::vector<float> audio;
    std::vector<float> block(2 * 4096);
    for (;;) {
        const size_t frames =
            openmpt_module_read_interleaved_float_stereo(mod, kRate, 4096, block.data());
        if (frames == 0) break;
        audio.insert(audio.end(), block.begin(), block.begin() + long(frames * 2));
    }
    openmpt_module_destroy(mod);

    double peak = 0.0;
    double energy = 0.0;
    for (float s : audio) {
        peak = std::fmax(peak, std::fabs(double(s)));
        energy += double(s) * s;
    }
    const double rms = audio.empty() ? 0.0 : std::sqrt(energy / double(audio.size()));
    std::printf("rendered %.2f s, peak %.3f (%.2f dBFS), rms %.3f (%.2f dBFS)\n",
                double(audio.size() / 2) / kRate, peak, 20.0 * std::log10(peak), rms,
                20.0 * std::log10(rms));
    // Loudness by seconds, to see the song's shape.
    std::printf("rms per 2 s:");
    for (size_t start = 0; start < audio.size(); start += 2 * 2 * kRate) {
        double e = 0.0;
        size_t n = 0;
        for (size_t i = start; i < audio.size() && i < start + 2 * 2 * kRate; ++i, ++n)
            e += double(audio[i]) * audio[i];
        std::printf(" %.2f", n ? std::sqrt(e / double(n)) : 0.0);
    }
    std::printf("\n");

    if (argc == 3) {
        std::ofstream out(argv[2], std::ios::binary);
        const uint32_t bytes = uint32_t(audio.size() * 2);
        out.write("RIFF", 4);
        put32(out, 36 + bytes);
        out.write("WAVEfmt ", 8);
        put32(out, 16);
        put16(out, 1);  // PCM
        put16(out, 2);
        put32(out, kRate);
        put32(out, kRate * 4);
        put16(out, 4);
        put16(out, 16);
        out.write("data", 4);
        put32(out, bytes);
        for (float s : audio) {
            const double v = std::fmax(-1.0, std::fmin(1.0, double(s)));
            put16(out, uint32_t(uint16_t(int16_t(std::lround(v * 32767.0)))));
        }
        if (!out) {
            std::fprintf(stderr, "xm_render: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}
