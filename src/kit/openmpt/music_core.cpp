// The kit's module player over libopenmpt. One module plays at a time.
#include "kit/openmpt/music_core.h"

#include <libopenmpt/libopenmpt.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kit/host/host.h"
#include "kit/music/music_kit.h"
#include "os/thread.h"

namespace {

enum DecodeState : uint32_t { kEmpty, kDecoding, kDecoded };

struct Module {
    const uint8_t* file;  // the registry's copy of the file, for the decode and offline renders
    std::size_t size;
    openmpt_module* player;       // null until decoded, and when the file does not decode
    int32_t repeat_count;         // as the last play set it
    double start_seconds;         // where the next start puts the song
    bool play_when_decoded;       // a play came while the decode ran
    std::atomic<uint32_t> state;  // DecodeState; waited on by music_core_finish_decoding
};

Module modules[kMusicModuleSlots];
// Between the show's thread and the decoders: every field above but `file` and `size` (fixed
// from load to free), and `current`. Held only for a few short steps, never during a decode.
std::mutex lock;
int32_t current = -1;  // the slot play last started (or is to start once decoded)
MusicDevice device = MusicDevice::none;
std::atomic<uint32_t> decodes_running{0};
bool decoding_wanted = true;  // music_core_set_decoding; read by the show's thread at load
// What the output's thread mixes. Set only while `current` is set, cleared before the show's
// thread touches that module again.
std::atomic<openmpt_module*> mixing{nullptr};
std::atomic<bool> paused{false};

// The library's messages go nowhere: nothing about the music is reported.
void discard_log(const char*, void*) {}
int ignore_error(int, void*) {
    return OPENMPT_ERROR_FUNC_RESULT_NONE;
}

openmpt_module* create_player(const uint8_t* file, std::size_t size) {
    // A position set by seconds picks up the notes that ring there, not just those that start.
    const openmpt_module_initial_ctl ctls[] = {
        {"play.at_end", "stop"}, {"seek.sync_samples", "1"}, {nullptr, nullptr}};
    return openmpt_module_create_from_memory2(file, size, discard_log, nullptr, ignore_error,
                                              nullptr, nullptr, nullptr, ctls);
}

// Hands the decoded module to the mixer from its first order. With `lock` held.
void start(Module& m) {
    openmpt_module_set_repeat_count(m.player, m.repeat_count);
    openmpt_module_set_position_order_row(m.player, 0, 0);
    if (m.start_seconds > 0) openmpt_module_set_position_seconds(m.player, m.start_seconds);
    // Settle the mixer at the output's rate here, so the output's thread never has to.
    int16_t none[2];
    openmpt_module_read_interleaved_stereo(m.player, kSoundSampleRate, 0, none);
    mixing.store(m.player, std::memory_order_release);
}

// Takes the current module away from the mixer and waits until no mix still uses it. With
// `lock` held.
void stop_current() {
    if (mixing.exchange(nullptr, std::memory_order_acq_rel) != nullptr &&
        device == MusicDevice::output)
        music_output_sync();
    if (current >= 0) modules[current].play_when_decoded = false;
    current = -1;
}

void wait_decoded(const Module& m) {
    uint32_t state;
    while ((state = m.state.load(std::memory_order_acquire)) == kDecoding)
        m.state.wait(state, std::memory_order_acquire);
}

void decode(Module& m) {
    openmpt_module* player = create_player(m.file, m.size);
    // Nothing of the module is touched once the lock is given back: a waiting free may then
    // release it at once.
    const std::lock_guard<std::mutex> guard(lock);
    m.player = player;
    if (player != nullptr && m.play_when_decoded) start(m);
    m.play_when_decoded = false;
    decodes_running.fetch_sub(1, std::memory_order_acq_rel);
    m.state.store(kDecoded, std::memory_order_release);
    m.state.notify_all();
}

void decode_thread(void* module) {
    decode(*static_cast<Module*>(module));
}

// A process that ends while a module decodes waits for it, before the library's own state goes.
void finish_decoding_at_exit() {
    music_core_finish_decoding();
}

}  // namespace

MusicDevice music_core_device() {
    return device;
}

bool music_core_decoding() {
    return decodes_running.load(std::memory_order_acquire) > 0;
}

void music_core_finish_decoding() {
    for (const Module& m : modules) wait_decoded(m);
}

void music_core_set_decoding(bool decode) {
    decoding_wanted = decode;
}

void music_core_mix(int16_t* out, uint32_t frames) {
    openmpt_module* player =
        paused.load(std::memory_order_acquire) ? nullptr : mixing.load(std::memory_order_acquire);
    uint32_t filled = 0;
    while (player != nullptr && filled < frames) {
        const std::size_t got = openmpt_module_read_interleaved_stereo(
            player, kSoundSampleRate, frames - filled, out + static_cast<std::size_t>(filled) * 2);
        if (got == 0) break;  // the song has ended
        filled += static_cast<uint32_t>(got);
    }
    std::memset(out + static_cast<std::size_t>(filled) * 2, 0,
                static_cast<std::size_t>(frames - filled) * 2 * sizeof(int16_t));
}

bool music_core_render(uint64_t frames, MusicSink sink, void* user) {
    constexpr uint32_t kChunkFrames = 4096;
    static int16_t chunk[kChunkFrames * 2];
    int32_t slot;
    {
        const std::lock_guard<std::mutex> guard(lock);
        slot = current;
    }
    openmpt_module* player = nullptr;
    if (slot >= 0) {
        const Module& m = modules[slot];
        wait_decoded(m);
        if (m.player != nullptr) player = create_player(m.file, m.size);
        if (player != nullptr) {
            openmpt_module_ctl_set_integer(player, "dither", 0);
            openmpt_module_set_repeat_count(player, m.repeat_count);
        }
    }
    bool ended = player == nullptr;
    bool ok = true;
    while (ok && frames > 0) {
        const uint32_t count = frames < kChunkFrames ? static_cast<uint32_t>(frames) : kChunkFrames;
        uint32_t filled = 0;
        while (!ended && filled < count) {
            const std::size_t got = openmpt_module_read_interleaved_stereo(
                player, kSoundSampleRate, count - filled, chunk + filled * 2);
            if (got == 0) ended = true;
            filled += static_cast<uint32_t>(got);
        }
        std::memset(chunk + filled * 2, 0, (count - filled) * 2 * sizeof(int16_t));
        ok = sink(chunk, count, user);
        frames -= count;
    }
    if (player != nullptr) openmpt_module_destroy(player);
    return ok;
}

void music_backend_open() {
    device = music_output_open() ? MusicDevice::output : MusicDevice::silent;
}

void music_backend_close() {
    const std::lock_guard<std::mutex> guard(lock);
    stop_current();
    if (device == MusicDevice::output) music_output_close();
    device = MusicDevice::none;
}

// Only what the library recognises as a module is taken; the decode itself runs on a thread of
// its own (or here, when no thread can be started).
bool music_backend_load(int32_t slot, const uint8_t* file, std::size_t size) {
    if (openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_MODULES, file, size, size,
                                  discard_log, nullptr, ignore_error, nullptr, nullptr,
                                  nullptr) != OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS)
        return false;
    static const bool exit_handler = std::atexit(finish_decoding_at_exit) == 0;
    (void)exit_handler;
    Module& m = modules[slot];
    m.file = file;
    m.size = size;
    m.player = nullptr;
    m.repeat_count = 0;
    m.start_seconds = 0;
    m.play_when_decoded = false;
    if (!decoding_wanted) {
        // Taken as a module that does not decode: it plays unheard.
        m.state.store(kDecoded, std::memory_order_release);
        return true;
    }
    m.state.store(kDecoding, std::memory_order_release);
    decodes_running.fetch_add(1, std::memory_order_acq_rel);
    if (!os_thread_start_detached(decode_thread, &m)) decode(m);
    return true;
}

// Plays from the first order; loop 0 plays the song once and then stays silent.
void music_backend_play(int32_t slot, int32_t loop) {
    const std::lock_guard<std::mutex> guard(lock);
    stop_current();
    Module& m = modules[slot];
    m.repeat_count = loop == 0 ? 0 : -1;
    m.start_seconds = 0;
    current = slot;
    if (m.state.load(std::memory_order_acquire) == kDecoding)
        m.play_when_decoded = true;
    else if (m.player != nullptr)
        start(m);
}

void music_backend_stop() {
    const std::lock_guard<std::mutex> guard(lock);
    stop_current();
}

// Waits for the module's decode, which reads the file until it is done.
void music_backend_free(int32_t slot) {
    Module& m = modules[slot];
    wait_decoded(m);
    const std::lock_guard<std::mutex> guard(lock);
    if (m.player != nullptr) openmpt_module_destroy(m.player);
    m.file = nullptr;
    m.size = 0;
    m.player = nullptr;
    m.play_when_decoded = false;
    m.state.store(kEmpty, std::memory_order_release);
}

void music_core_set_paused(bool pause) {
    paused.store(pause, std::memory_order_release);
}

void music_core_set_position(double seconds) {
    const std::lock_guard<std::mutex> guard(lock);
    if (current < 0) return;
    Module& m = modules[current];
    m.start_seconds = seconds > 0 ? seconds : 0;
    openmpt_module* player = mixing.exchange(nullptr, std::memory_order_acq_rel);
    if (player == nullptr) return;  // not started yet: the start puts it there
    if (device == MusicDevice::output) music_output_sync();
    openmpt_module_set_position_order_row(player, 0, 0);
    if (m.start_seconds > 0) openmpt_module_set_position_seconds(player, m.start_seconds);
    mixing.store(player, std::memory_order_release);
}

double music_core_position() {
    const std::lock_guard<std::mutex> guard(lock);
    openmpt_module* player = mixing.exchange(nullptr, std::memory_order_acq_rel);
    if (player == nullptr) return 0.0;
    if (device == MusicDevice::output) music_output_sync();
    const double seconds = openmpt_module_get_position_seconds(player);
    mixing.store(player, std::memory_order_release);
    return seconds;
}
