// The player's texts: the overlay, the help and the short messages.
#include "kit/player/player.h"

#include <cstdio>
#include <cstring>

#include "diagnostics/frame_rate.h"
#include "driver/demo.h"
#include "driver/show.h"
#include "graphics/video.h"
#include "kit/player/player_state.h"

using namespace player_internal;

namespace {

constexpr int64_t kMessageUs = 2000000;

// Appends text to the `*used` bytes in out, as far as it fits (out stays terminated).
void append(char* out, std::size_t size, std::size_t* used, const char* text) {
    const std::size_t room = size - 1 - *used;
    std::size_t length = std::strlen(text);
    if (length > room) length = room;
    std::memcpy(out + *used, text, length);
    *used += length;
    out[*used] = '\0';
}

}  // namespace

void player_toggle_overlay() {
    player.overlay = !player.overlay;
}

bool player_overlay_on() {
    return player.overlay;
}

std::size_t player_overlay_text(char* out, std::size_t size) {
    if (size == 0) return 0;
    out[0] = '\0';
    std::size_t used = 0;
    char line[96];
    std::snprintf(line, sizeof line, "frame %u  pass %u  counter %d\n", player.presents,
                  static_cast<uint32_t>(measured_frames), frame_counter);
    append(out, size, &used, line);
    struct Effect {
        const uint8_t& on;
        const char* name;
    };
    const Effect effects[] = {
        {feedback_on, "feedback"}, {invert_on, "invert"},       {blur_on, "blur"},
        {plasma_on, "plasma"},     {landscape_on, "landscape"}, {radial_blur_on, "radial blur"},
    };
    bool any = false;
    for (const Effect& effect : effects) {
        if (effect.on == 0) continue;
        if (any) append(out, size, &used, ", ");
        append(out, size, &used, effect.name);
        any = true;
    }
    if (!any) append(out, size, &used, "no effects");
    char pace[32];
    if (player.fps == kPaceDisplay)
        std::snprintf(pace, sizeof pace, "a frame a refresh");
    else
        std::snprintf(pace, sizeof pace, "%u fps", player.fps);
    const uint8_t bits = video_mode.mode_info.bits_per_pixel;
    // Once the loop is told to stop, the show is over whatever the player does.
    const char* state = quit_requested != 0 ? "ended" : player.paused ? "paused" : "running";
    std::snprintf(line, sizeof line, "\n%u bits  %s  %s%s%s", bits, pace, state,
                  player.taps ? "  taps" : "", player.script ? "  replay" : "");
    append(out, size, &used, line);
    return used;
}

void player_toggle_help() {
    player.help = !player.help;
}

bool player_help_on() {
    return player.help;
}

const char* player_help_text() {
    static char text[2048];
    if (text[0] != '\0') return text;
    std::size_t used = 0;
    append(text, sizeof text, &used, "Host keys (they never reach the show)\n");
    // The rows of the table, the keys in a column of their own, as wide as the widest and two.
    const char* rows = host_keys_help_rows();
    int width = 0;
    for (const char* row = rows; *row != '\0';) {
        const char* tab = std::strchr(row, '\t');
        const char* end = std::strchr(row, '\n');
        if (tab == nullptr || end == nullptr) break;
        if (tab - row + 2 > width) width = static_cast<int>(tab - row + 2);
        row = end + 1;
    }
    const char* row = rows;
    while (*row != '\0') {
        const char* tab = std::strchr(row, '\t');
        const char* end = std::strchr(row, '\n');
        if (tab == nullptr || end == nullptr) break;
        char line[160];
        std::snprintf(line, sizeof line, "%-*.*s%.*s\n", width, static_cast<int>(tab - row), row,
                      static_cast<int>(end - tab - 1), tab + 1);
        append(text, sizeof text, &used, line);
        row = end + 1;
    }
    append(text, sizeof text, &used, "Show keys: Esc 1 M N S P V R C");
    return text;
}

void player_message(const char* text) {
    std::snprintf(player.message, sizeof player.message, "%s", text);
    player.message_until_us = -1;
}

const char* player_current_message(int64_t now_us) {
    if (player.message[0] == '\0') return nullptr;
    if (player.message_until_us < 0) player.message_until_us = now_us + kMessageUs;
    if (now_us < player.message_until_us) return player.message;
    player.message[0] = '\0';
    return nullptr;
}
