// The player's pace: the timetable of the presents, the ladder of paces, which frames are drawn.
#include "kit/player/player.h"

#include <cstdio>

#include "kit/player/player_state.h"

using namespace player_internal;

namespace player_internal {

// The timetable puts the present of `index` at `at_us`.
void anchor(uint64_t index, int64_t at_us) {
    player.origin_us = at_us - pace_offset_us(index, player.fps);
    player.anchored = true;
}

uint32_t effective_fps() {
    if (player.fps != kPaceDisplay) return player.fps;
    return player.display_hz > 0 ? player.display_hz : 60;
}

}  // namespace player_internal

int64_t pace_offset_us(uint64_t index, uint32_t fps) {
    if (fps == 0) return 0;
    return static_cast<int64_t>(index / fps * 1000000 + index % fps * 1000000 / fps);
}

uint32_t pace_ladder_next(uint32_t fps, int32_t direction) {
    uint32_t next = fps;
    for (const uint32_t rung : kPaceLadder) {
        if (direction > 0 && rung > fps) return rung;
        if (direction < 0 && rung < fps) next = rung;
    }
    return next;
}

bool pace_draws(uint64_t index, uint32_t fps, int64_t refresh_us) {
    if (refresh_us <= 0 || fps == 0) return true;
    // Up to about the display's rate every frame is drawn (the refreshes hold each as long as it
    // lasts), so that a rounding or a display a little slower than its pace drops none.
    if (int64_t{1000000} * 16 >= refresh_us * fps * 15) return true;
    // The last frame due in its refresh: the next one falls due in a later refresh.
    return pace_offset_us(index + 1, fps) / refresh_us != pace_offset_us(index, fps) / refresh_us;
}

PaceStep player_pace(int64_t now_us, int64_t refresh_us) {
    if (player.fps == kPaceDisplay || player.presents == 0) return PaceStep{true, now_us};
    if (player.backwards) {
        // Every frame back is drawn, a frame's time after the last.
        if (!player.backwards_anchored || now_us > player.backwards_next_us + kPaceLateLimitUs) {
            player.backwards_next_us = now_us;
            player.backwards_anchored = true;
        }
        const int64_t due = player.backwards_next_us;
        player.backwards_next_us += pace_offset_us(1, player.fps);
        return PaceStep{true, due};
    }
    const uint64_t index = player.presents - 1;
    if (!player.anchored ||
        now_us > player.origin_us + pace_offset_us(index, player.fps) + kPaceLateLimitUs)
        anchor(index, now_us);
    const int64_t due = player.origin_us + pace_offset_us(index, player.fps);
    return PaceStep{pace_draws(index, player.fps, refresh_us), due};
}

uint32_t player_fps() {
    return player.fps;
}

void player_set_display_rate(uint32_t hz) {
    player.display_hz = hz;
}

void player_pace_step(int32_t direction, int64_t now_us) {
    player.fps = pace_ladder_next(effective_fps(), direction);
    // The next frame follows the one on screen at the new pace.
    anchor(player.presents, now_us + pace_offset_us(1, player.fps));
    char text[64];
    std::snprintf(text, sizeof text, "pace %u frames a second", player.fps);
    player_message(text);
}
