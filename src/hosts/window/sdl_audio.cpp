// The window host's sound output: an SDL audio device whose callback runs the shared module
// player's mixer. When no device opens, the kit falls back to its silent device; either way
// nothing is printed.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "kit/openmpt/music_core.h"
#include "os/file_system.h"

// Built with AddressSanitizer, every program that starts SDL's sound tells LeakSanitizer to pass
// over what libdbus-1 keeps: with a display named, SDL starts D-Bus (for sound alone too), and
// the library keeps 1,032 bytes it never frees, reported at exit from its own frames alone. That
// is not ours to fix, and no leak of ours has a frame in that library, so ours stay fatal. (A
// LSAN_OPTIONS of the user's still has the last word.)
#if defined(__SANITIZE_ADDRESS__)
#define THREE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define THREE_LEAK_CHECKED 1
#endif
#endif
#ifdef THREE_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so.3\n";
}
// Without the table of the suppressions used, which would be the run's only words.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

namespace {

SDL_AudioDeviceID output_device = 0;

void SDLCALL mix_callback(void*, Uint8* stream, int length) {
    const uint32_t bytes = length > 0 ? static_cast<uint32_t>(length) : 0;
    music_core_mix(reinterpret_cast<int16_t*>(stream), bytes / 4);
    std::memset(stream + (bytes & ~3u), 0, bytes & 3u);
}

// ALSA reports a missing card, an unknown device or an underrun on standard error by itself; SDL
// loads the same library later, so a silent handler set here covers SDL's use of it.
void quiet_alsa_message(const char*, int, const char*, int, const char*, ...) {}
void quiet_alsa() {
    static bool done = false;
    if (done) return;
    done = true;
    // Only where ALSA is (the object loads nowhere else).
    void* alsa = SDL_LoadObject("libasound.so.2");
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (void* set = SDL_LoadFunction(alsa, "snd_lib_error_set_handler"))
        reinterpret_cast<SetHandler>(set)(quiet_alsa_message);
    // Kept loaded, so the handler stays.
}

// Without a runtime folder (a container, a CI machine, a su shell) no session's sound server can
// be reached, but the PulseAudio client, looking for one, makes a folder under TMPDIR and a link
// to it in ~/.config/pulse, and leaves both. It is tried only when a server may be there: one
// named in the environment, a session's runtime folder, or the system-wide daemon's socket.
bool pulse_server_possible() {
    return std::getenv("XDG_RUNTIME_DIR") != nullptr || std::getenv("PULSE_SERVER") != nullptr ||
           std::getenv("PULSE_RUNTIME_PATH") != nullptr || fs_exists("/run/pulse/native") ||
           fs_exists("/var/run/pulse/native");
}

// Unless the user has named drivers, SDL's own order without PulseAudio when it cannot be
// there. A list of names lifts SDL's rule that its file and dummy drivers are only used when
// asked for, so they are left out of it. ALSA's own configuration then still asks the PulseAudio
// client whether a server runs (to route ALSA's default device to it), which leaves the same
// folders behind (and, for a user, would start a server): the client is given a server that is
// not there, so it looks nowhere else and ALSA plays to the card. A user who names PulseAudio
// keeps it.
void choose_audio_drivers() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    if (pulse_server_possible()) return;
    const char* named = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    if (named == nullptr || std::strstr(named, "pulseaudio") == nullptr)
        SDL_setenv("PULSE_SERVER", "unix:/nonexistent/no-sound-server", 1);
    if (named != nullptr) return;
    char list[256] = "";
    std::size_t length = 0;
    const int count = SDL_GetNumAudioDrivers();
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDriver(i);
        if (name == nullptr || std::strcmp(name, "pulseaudio") == 0 ||
            std::strcmp(name, "disk") == 0 || std::strcmp(name, "dummy") == 0)
            continue;
        const std::size_t name_length = std::strlen(name);
        if (length + name_length + 2 > sizeof list) break;
        if (length > 0) list[length++] = ',';
        std::memcpy(list + length, name, name_length + 1);
        length += name_length;
    }
    // An empty list would let SDL try PulseAudio again; a name no driver has makes it fail.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, length > 0 ? list : "none");
}

// The music plays until the process ends; the device (and with it the callback's thread) is
// closed before the library and static objects go away.
void close_at_exit() {
    music_output_close();
}

}  // namespace

bool music_output_open() {
    if (output_device != 0) return true;
    quiet_alsa();
    // SDL's own audio messages (the disk driver announces itself as "critical") are dropped too:
    // no message is below this priority.
    SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO,
                       static_cast<SDL_LogPriority>(SDL_NUM_LOG_PRIORITIES));
    choose_audio_drivers();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec wanted;
        SDL_zero(wanted);
        wanted.freq = kSoundSampleRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        wanted.callback = mix_callback;
        SDL_AudioSpec obtained;
        // No changes allowed: SDL converts to whatever the device takes.
        output_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (output_device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (output_device == 0) return false;
    static const bool exit_handler = std::atexit(close_at_exit) == 0;
    (void)exit_handler;
    SDL_PauseAudioDevice(output_device, 0);
    return true;
}

void music_output_sync() {
    // SDL holds the device's lock around every callback: taking it once waits for a running mix.
    if (output_device == 0) return;
    SDL_LockAudioDevice(output_device);
    SDL_UnlockAudioDevice(output_device);
}

void music_output_close() {
    if (output_device == 0) return;
    SDL_CloseAudioDevice(output_device);
    output_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
