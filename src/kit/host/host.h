// Everything a host defines, each function once: this list and nothing more is a port's part (the
// null host, src/hosts/null/, defines exactly these; a test compares its objects with this file).
// The rest comes from the layers below it: the system's services (src/os/: files, the time of
// day, the console) and the kit (the mode list, the keyboard handler, the mouse driver, the
// module registry, the player). Some are declared in the service headers as well; the kit calls
// the ones declared only here. An interactive host (a window, a page) links the player, which
// defines four of the first list and asks for the last section's functions instead.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kit/keys/key_script.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard_source.h"

// ---- The display (platform/display.h) ----
// Whether a display can be had: the kit's vbe_detect and vbe_get_mode_info offer the mode list
// only then; a window host that cannot open a window answers false, like a PC without VBE.
bool host_display_available();
// A framebuffer for a listed mode (usually kit/display/memory_framebuffer.h's), null on failure.
uint8_t* vbe_set_mode(int32_t mode);
// A whole frame is in the framebuffer: show or store it, then key_delivery_frame(presents).
void vbe_frame_presented();
// The framebuffer is given back.
void vbe_restore_text_mode();

// ---- The keyboard (platform/keyboard_source.h; the kit's key_delivery.h holds the handler) ----
// The scripted key events the keyboard byte source delivers, sorted by frame; count 0 for none.
// Read again at every delivery, so the host may change it between runs.
struct KeyScript {
    const KeyEvent* events;
    uint32_t count;
};
KeyScript host_key_script();
// The show waits for a key: deliver what is waiting (key_delivery_next_event where no time
// passes), keeping the host responsive.
void keyboard_source_poll();

// ---- The mouse (platform/mouse_driver.h; the kit's driver answers through this) ----
// Whether a mouse driver answers its reset.
bool host_mouse_present();

// ---- The clock (platform/clock.h) ----
// The show waits: return at once, sleep, or keep handling events meanwhile.
void clock_wait_ms(uint32_t milliseconds);

// ---- The module player, under the kit's registry (kit/music/music_kit.h) ----
// A module is named by its slot, 0..kMusicModuleSlots - 1; none of these prints anything. A host
// that plays through libopenmpt links kit/openmpt, which defines these six, and defines instead
// the three sound-output calls of kit/openmpt/music_core.h (music_output_open, _sync, _close).
// Opens the sound device, falling back to a silent one. Called once before close.
void music_backend_open();
// Gives the device back; nothing plays afterwards. Loaded modules stay loaded.
void music_backend_close();
// Takes a module for a free slot; `file` stays valid and unchanged until music_backend_free of
// the slot. False when the player cannot read it: the slot stays free.
bool music_backend_load(int32_t slot, const uint8_t* file, std::size_t size);
// Plays the slot's module from its first order, once (loop 0) or over and over; whatever played
// before stops. Only while the device is open.
void music_backend_play(int32_t slot, int32_t loop);
// Stops what plays; afterwards the output is silent.
void music_backend_stop();
// Releases the slot's module, which is not playing (the kit stops it first).
void music_backend_free(int32_t slot);

// ==== An interactive host (links the player, kit/player) ====
// The player defines vbe_frame_presented, clock_wait_ms, keyboard_source_poll and host_key_script
// (pace, pause, steps, seeks and the keys the show receives are its own); a host that links it
// defines these instead: what is the host's own. The host hands the viewer's keys to the player
// (kit/player/player.h) and calls player_follow() after each.

// host_wait_refresh's `due_us` for the display's next refresh, whenever it comes.
inline constexpr int64_t kNextRefresh = -1;

// A steady clock, in microseconds.
int64_t host_now_us();
// One refresh of the display, in microseconds (0 when unknown).
int64_t host_refresh_us();
// Whether a viewer sees the frames (a window is open and was not closed). Without one the show
// runs on unpaced and nothing is drawn.
bool host_showing();
// Handles the viewer's events (keys, window events), waiting at most `milliseconds` for the first
// one; with 0, only those already waiting.
void host_handle_events(uint32_t milliseconds);
// Waits for the display's refresh at `due_us` (or kNextRefresh), handling events meanwhile. True
// when it has come; false when the wait ended early (an event, a slice of the wait).
bool host_wait_refresh(int64_t due_us);
// Puts the frame just presented (the framebuffer) on screen, with the player's texts.
void host_draw();
// Now and then while the frame on screen stays (paused, the show waiting): whatever the host keeps
// up to date (texts, a screenshot asked for, a record on disk).
void host_idle();
// How long each of those waits is at most, in milliseconds.
uint32_t host_idle_ms();
// The show's console output is to be dropped (true) or shown again.
void host_console_hidden(bool hidden);
// The music is to stand still (true) or go on.
void host_music_paused(bool paused);
// The music is to go on from `seconds` into the module.
void host_music_position(double seconds);
