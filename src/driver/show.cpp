#include "driver/show.h"

#include <cstddef>
#include <iterator>

#include "driver/demo.h"
#include "driver/random.h"
#include "effects/filters.h"
#include "effects/landscape.h"
#include "effects/plasma.h"
#include "graphics/video.h"
#include "images/image.h"
#include "input/keyboard.h"
#include "text/text.h"

uint8_t toggle(uint8_t flag) {
    return flag == 1 ? 0 : 1;
}

namespace {

// The jittered, colour-keyed picture: three random values, r1 for the alpha, r2 for y, r3 for x.
void draw_jittered(int32_t x_shift) {
    const int32_t r1 = demo_rand();
    const int32_t r2 = demo_rand();
    const int32_t r3 = demo_rand();
    blit_image_keyed(disturb_image, r3 % 30 + x_shift, r2 % 25,
                     static_cast<int16_t>(r1 % 255 + 150));
}

// The fly-in's steps from `first` on: drimsel grows from a sliver while the counter runs from
// 400 + first to 600.
void opening_steps(int32_t first) {
    for (int32_t i = first; i < 200; ++i) {
        blit_image_scaled(drimsel_image, video_mode.half_width - 100 + (199 - i),
                          video_mode.half_height - 120 + (i + 1), static_cast<int16_t>(199 - i),
                          static_cast<int16_t>(i + 41), static_cast<int16_t>(200 - i));
        present_frame();
        frame_counter += 1;
    }
}

void flip_invert(int32_t) {
    invert_on = toggle(invert_on);
}
void flip_radial_blur(int32_t) {
    radial_blur_on = toggle(radial_blur_on);
}
void flip_landscape(int32_t) {
    landscape_on = toggle(landscape_on);
}
void flip_plasma(int32_t) {
    plasma_on = toggle(plasma_on);
}
void jittered_picture(int32_t) {
    draw_jittered(0);
}
void countdown(int32_t) {
    draw_countdown();
}
void fade_in_testcard(int32_t n) {
    blit_image(testcard_image, 0, 0, static_cast<int16_t>(n - 900));
}
void fly_in(int32_t) {
    opening_steps(0);
}

// One row of the schedule: the action runs when after < n < before.
struct ScheduledAction {
    int32_t after;
    int32_t before;
    void (*action)(int32_t n);
};

// n == v is written as (v - 1, v + 1).
constexpr ScheduledAction kSchedule[] = {
    {100, 141, flip_invert},       // 100 < n < 141
    {600, 611, flip_invert},       // 600 < n < 611
    {99, 101, flip_radial_blur},   // n = 100
    {179, 181, flip_radial_blur},  // n = 180
    {159, 161, flip_landscape},    // n = 160
    {219, 221, flip_landscape},    // n = 220
    {180, 202, flip_invert},       // 180 < n < 202
    {200, 250, jittered_picture},  // 200 < n < 250
    {220, 400, countdown},         // 220 < n < 400
    {239, 241, flip_landscape},    // n = 240
    {319, 321, flip_landscape},    // n = 320
    {319, 321, flip_plasma},       // n = 320
    {320, 330, flip_invert},       // 320 < n < 330
    {339, 341, flip_plasma},       // n = 340
    {900, 940, fade_in_testcard},  // 900 < n < 940
    {900, 1000, countdown},        // 900 < n < 1000
    {399, 401, fly_in},            // n = 400
};

void key_toggles() {
    if (key_down(kKeyM) != 0) feedback_on = toggle(feedback_on);
    if (key_down(kKeyN) != 0) invert_on = toggle(invert_on);
    if (key_down(kKeyS) != 0) blur_on = toggle(blur_on);
    if (key_down(kKeyP) != 0) plasma_on = toggle(plasma_on);
    if (key_down(kKeyV) != 0) landscape_on = toggle(landscape_on);
    if (key_down(kKeyR) != 0) radial_blur_on = toggle(radial_blur_on);
    if (key_down(kKeyC) != 0) {
        depth16_on = toggle(depth16_on);
        // The mode set clears all frame buffers: what this pass drew so far is gone.
        if (graphics_active == 1)
            set_video_mode(video_mode.mode_info.x_resolution, video_mode.mode_info.y_resolution,
                           32 / (depth16_on + 1));
    }
}

// The rows from `first` on.
void run_schedule(std::size_t first) {
    for (std::size_t i = first; i < std::size(kSchedule); ++i) {
        const ScheduledAction& row = kSchedule[i];
        const int32_t n = frame_counter;  // read anew for every row
        if (row.after < n && n < row.before) row.action(n);
    }
}

// The fly-in's row: a pass resumed inside the fly-in goes on with the rows after it.
constexpr std::size_t fly_in_row() {
    for (std::size_t i = 0; i < std::size(kSchedule); ++i)
        if (kSchedule[i].action == fly_in) return i;
    return std::size(kSchedule);
}

void zoomed_copy(int32_t x, int32_t y) {
    zoom_screen(x, y, 80, 60, static_cast<uint16_t>(video_mode.width),
                static_cast<uint16_t>(video_mode.height), 0);
}

void run_effects() {
    if (landscape_on != 0) update_landscape();
    if (landscape_on != 0) {
        zoomed_copy(240, 0);
        zoomed_copy(240, 60);
        const int32_t r1 = demo_rand();
        const int32_t r2 = demo_rand();
        zoomed_copy(240 - r2 % 60, r1 % 60 + 120);
        zoomed_copy(240, 180);
    }
    if (feedback_on != 0) feedback_blend();
    if (blur_on != 0) box_blur();
    if (plasma_on != 0) draw_plasma(0, 0, video_mode.width, video_mode.height);
    if (radial_blur_on != 0) radial_blur(-10 - demo_rand() % 30);
    if (invert_on != 0) invert_bytes(back_buffer, 307200);
}

}  // namespace

void show_frame_body() {
    blit_image(logo_image, 0, 0, 0);
    if (key_down(kKeyOne) != 0) draw_jittered(-20);
    if (key_down(kKeyOne) != 0) blit_image(disturb_image, 0, 0, 50);
    key_toggles();
    run_schedule(0);
    run_effects();
}

void show_frame_body_after_opening_step(int32_t step) {
    frame_counter += 1;  // the rest of that step
    opening_steps(step + 1);
    run_schedule(fly_in_row() + 1);
    run_effects();
}

namespace {

constexpr int32_t kFlyInCounter = 400;
constexpr int32_t kTransitionSteps = 200;
constexpr int32_t kLastPassCounter = 1000;

}  // namespace

ShowStage show_stage() {
    if (frame_counter > kLastPassCounter) return ShowStage::closing;
    if (frame_counter >= kFlyInCounter && frame_counter < kFlyInCounter + kTransitionSteps)
        return ShowStage::fly_in;
    return ShowStage::pass;
}

int32_t show_fly_in_step() {
    return frame_counter - kFlyInCounter;
}

bool show_draws_on() {
    return show_stage() != ShowStage::pass || frame_counter == kLastPassCounter;
}

// The fly-out: vurtek grows over the last frame; the counter stays.
void show_closing_steps(int32_t first) {
    for (int32_t i = first; i < 200; ++i) {
        blit_image_scaled(vurtek_image, video_mode.half_width - 100 + (i + 1),
                          video_mode.half_height - 120 + (i + 1), static_cast<int16_t>(i + 1),
                          static_cast<int16_t>(i + 41), static_cast<int16_t>(200 - i));
        present_frame();
    }
}
