// One pass of the show: pictures, key toggles, the schedule, the transitions and the effects.
#pragma once
#include <cstdint>

#include "driver/show_state.h"

// The effect flags, 0 or 1 each.
struct EffectFlags {
    uint8_t feedback_on;
    uint8_t invert_on;
    uint8_t blur_on;
    uint8_t plasma_on;
    uint8_t landscape_on;
    uint8_t radial_blur_on;
    uint8_t depth16_on;
    bool operator==(const EffectFlags&) const = default;
};
inline constexpr EffectFlags& effect_flags = show_record<EffectFlags>;
inline constexpr uint8_t& feedback_on = effect_flags.feedback_on;
inline constexpr uint8_t& invert_on = effect_flags.invert_on;
inline constexpr uint8_t& blur_on = effect_flags.blur_on;
inline constexpr uint8_t& plasma_on = effect_flags.plasma_on;
inline constexpr uint8_t& landscape_on = effect_flags.landscape_on;
inline constexpr uint8_t& radial_blur_on = effect_flags.radial_blur_on;
inline constexpr uint8_t& depth16_on = effect_flags.depth16_on;

// 0 for 1, 1 for anything else.
uint8_t toggle(uint8_t flag);
// Everything one pass draws, between the Escape test and present_frame.
void show_frame_body();
// The rest of a pass whose fly-in presented its step `step` (0 to 199) last: the counter's
// increment of that step, the steps after it, the rows of the schedule after the fly-in's and the
// effects. For a run that goes on from a present inside the fly-in.
void show_frame_body_after_opening_step(int32_t step);
// The fly-out after the last pass, 200 presented steps, from its step `first` (0 to 200) on.
void show_closing_steps(int32_t first);

// Where the show is on its timeline, by its counter: the timeline's one say, for whoever presents
// its frames (a player that seeks, a host that reports how the show ended).
enum class ShowStage : uint8_t {
    pass,     // an ordinary pass, before or after the fly-in, up to the last one (counter 1000)
    fly_in,   // inside the fly-in: its steps run the counter from 400 to 599
    closing,  // past the last pass: the closing transition, the pause, the end (the show ran its
              // course; Escape did not end it first)
};
ShowStage show_stage();
// Inside the fly-in, the step whose present comes next or has just been made (0 to 199).
int32_t show_fly_in_step();
// The frame drawn so far is drawn on after the present now (inside the fly-in, in the last pass,
// over which the closing transition draws, and inside it); every other pass clears it first.
bool show_draws_on();
