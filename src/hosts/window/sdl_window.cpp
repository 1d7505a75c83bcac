// The window and its events: opening it, focus, closing, fullscreen.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/window/sdl_host.h"
#include "hosts/window/sdl_layout.h"
#include "kit/player/player.h"

namespace {

enum class HostState { untried, open, unavailable };

constexpr int32_t kFrameWidth = 320;
constexpr int32_t kFrameHeight = 240;
constexpr int32_t kOpeningFactor = 3;
constexpr uint32_t kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

HostState state = HostState::untried;
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
bool closed = false;
bool redraw_wanted = false;
uint64_t refresh_period = 1;
char open_error[256] = "";

void update_refresh_period() {
    int rate = 0;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) rate = mode.refresh_rate;
    if (rate <= 0) rate = 60;
    refresh_period = SDL_GetPerformanceFrequency() / static_cast<uint64_t>(rate);
    if (refresh_period == 0) refresh_period = 1;
}

void note_open_error() {
    std::snprintf(open_error, sizeof open_error, "%s", SDL_GetError());
}

void release_window() {
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (window != nullptr) SDL_DestroyWindow(window);
    window = nullptr;
}

// Left to itself SDL falls back to drivers that show nothing (off-screen, dummy, dummy with evdev
// input) when there is no display, and its Wayland driver makes the Wayland library complain on
// the console when there is no session to look in. Unless the user has named drivers, only those
// of displays a viewer can see are tried.
void choose_video_drivers() {
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr) return;
    const bool wayland_possible =
        std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr;
    char list[256] = "";
    std::size_t length = 0;
    const int count = SDL_GetNumVideoDrivers();
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (name == nullptr || std::strcmp(name, "offscreen") == 0 ||
            std::strcmp(name, "dummy") == 0 || std::strcmp(name, "evdev") == 0)
            continue;
        if (std::strcmp(name, "wayland") == 0 && !wayland_possible) continue;
        const std::size_t name_length = std::strlen(name);
        if (length + name_length + 2 > sizeof list) break;
        if (length > 0) list[length++] = ',';
        std::memcpy(list + length, name, name_length + 1);
        length += name_length;
    }
    // An empty list would let SDL pick its fallbacks again; a name no driver has makes it fail.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, length > 0 ? list : "none");
}

bool open_window() {
    SDL_SetMainReady();
    choose_video_drivers();
    // Whole-pixel scaling: the frame's pixels stay sharp squares.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        note_open_error();
        return false;
    }

    int32_t factor = kOpeningFactor;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        factor = opening_factor(usable.w, usable.h, kFrameWidth, kFrameHeight, kOpeningFactor);
    window = SDL_CreateWindow("three", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kFrameWidth * factor, kFrameHeight * factor,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window != nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
    }
    if (renderer == nullptr) {
        note_open_error();
        release_window();
        SDL_QuitSubSystem(kSubsystems);
        return false;
    }
    SDL_SetWindowMinimumSize(window, kFrameWidth, kFrameHeight);
    // Nothing in the show uses the pointer; over the picture it would only be in the way.
    SDL_ShowCursor(SDL_DISABLE);
    update_refresh_period();
    return true;
}

// The viewer closed the window: that counts as Escape held down, once. Keys still arriving (and
// the releases of keys held as the window went) must not take it back, so the keyboard is done.
void close_by_viewer() {
    if (closed) return;
    closed = true;
    sdl_keyboard_forget_held();
    SDL_HideWindow(window);
    player_viewer_closed();
}

void handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            close_by_viewer();
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    close_by_viewer();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The releases of keys held now would go to another window: without them the
                    // keys would stay held here.
                    if (!closed) sdl_keyboard_focus_lost();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    redraw_wanted = true;
                    break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    update_refresh_period();
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (closed) break;
            const SDL_KeyboardEvent& key = event.key;
            sdl_keyboard_key(static_cast<uint32_t>(key.keysym.scancode), event.type == SDL_KEYDOWN,
                             key.repeat != 0, key.keysym.mod);
            break;
        }
        default:
            break;
    }
}

}  // namespace

bool sdl_host_open() {
    if (state == HostState::untried && !closed)
        state = open_window() ? HostState::open : HostState::unavailable;
    return state == HostState::open;
}

const char* sdl_host_open_error() {
    return open_error;
}

void sdl_host_toggle_fullscreen() {
    if (state != HostState::open) return;
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool sdl_host_is_open() {
    return state == HostState::open;
}

SDL_Window* sdl_host_window() {
    return window;
}

SDL_Renderer* sdl_host_renderer() {
    return renderer;
}

void sdl_host_shut() {
    if (state != HostState::open) return;
    release_window();
    SDL_QuitSubSystem(kSubsystems);
    state = HostState::untried;
    redraw_wanted = false;
}

bool sdl_host_closed() {
    return closed;
}

uint64_t sdl_host_refresh_period() {
    return refresh_period;
}

int64_t sdl_host_now_us() {
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t now = SDL_GetPerformanceCounter();
    return static_cast<int64_t>(now / frequency * 1000000 + now % frequency * 1000000 / frequency);
}

void sdl_host_pump_events() {
    if (state != HostState::open) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle_event(event);
}

void sdl_host_wait_events(uint32_t milliseconds) {
    if (state != HostState::open) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds)) != 0) handle_event(event);
    sdl_host_pump_events();
}

bool sdl_host_take_redraw() {
    const bool wanted = redraw_wanted;
    redraw_wanted = false;
    return wanted && !closed;
}
