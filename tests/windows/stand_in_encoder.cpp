// A stand-in for ffmpeg.exe, for the capture's child protocol under Wine (no Windows ffmpeg is
// at hand): it takes the capture's argument list, reads the frames from its standard input and
// the sound from the named pipe given as its second input, both at once, and writes to the
// output (its last argument) one line a frame, "frame <FNV-1a 64 of its RGB bytes>", then
// "sound <bytes> <FNV-1a 64>". It fails (exit 1) when the arguments are not what it expects.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kOffset = 14695981039346656037ull;
constexpr uint64_t kPrime = 1099511628211ull;

uint64_t fnv(uint64_t hash, const uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * kPrime;
    return hash;
}

int refuse(const char* why) {
    std::fprintf(stderr, "stand-in encoder: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> inputs;
    std::string size, format;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-i") == 0) inputs.push_back(argv[i + 1]);
        if (std::strcmp(argv[i], "-video_size") == 0) size = argv[i + 1];
        if (std::strcmp(argv[i], "-pix_fmt") == 0 && format.empty()) format = argv[i + 1];
    }
    if (inputs.size() != 2 || inputs[0] != "pipe:0") return refuse("inputs are not pipe:0 and one");
    if (inputs[1].rfind("\\\\.\\pipe\\", 0) != 0) return refuse("the sound is no named pipe");
    if (format != "bgr0") return refuse("the frames are not bgr0");
    unsigned width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%ux%u", &width, &height) != 2) return refuse("no frame size");
    const std::size_t frame_bytes = std::size_t{width} * height * 4;

    uint64_t sound_bytes = 0, sound_hash = kOffset;
    bool sound_read = false;
    std::thread sound([&] {
        const HANDLE pipe =
            CreateFileA(inputs[1].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE) return;
        std::vector<uint8_t> buffer(1 << 16);
        DWORD n = 0;
        while (ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) &&
               n > 0) {
            sound_hash = fnv(sound_hash, buffer.data(), n);
            sound_bytes += n;
        }
        CloseHandle(pipe);
        sound_read = true;
    });

    _setmode(0, _O_BINARY);
    std::string lines;
    std::vector<uint8_t> frame(frame_bytes), rgb(frame_bytes / 4 * 3);
    std::size_t have = 0;
    for (;;) {
        const int n = _read(0, frame.data() + have, static_cast<unsigned>(frame_bytes - have));
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
        if (have < frame_bytes) continue;
        for (std::size_t p = 0; p < frame_bytes / 4; ++p) {
            rgb[p * 3] = frame[p * 4 + 2];
            rgb[p * 3 + 1] = frame[p * 4 + 1];
            rgb[p * 3 + 2] = frame[p * 4];
        }
        char line[64];
        std::snprintf(line, sizeof line, "frame %016" PRIx64 "\n",
                      fnv(kOffset, rgb.data(), rgb.size()));
        lines += line;
        have = 0;
    }
    sound.join();
    if (have != 0) return refuse("the frames end inside a frame");
    if (!sound_read) return refuse("the sound pipe could not be opened");
    char line[96];
    std::snprintf(line, sizeof line, "sound %" PRIu64 " %016" PRIx64 "\n", sound_bytes, sound_hash);
    lines += line;
    std::FILE* out = std::fopen(argv[argc - 1], "wb");
    if (out == nullptr) return refuse("cannot write the output");
    std::fwrite(lines.data(), 1, lines.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}
