// Program entry, start-up and shutdown, the frame loop.
#pragma once
#include <cstdint>

#include "driver/show_state.h"
#include "images/image.h"

// The loop state.
struct LoopState {
    int32_t frame_counter;   // the show's frame number; the schedule is keyed on it
    int32_t quit_requested;  // 1 ends the loop at its next test
    bool operator==(const LoopState&) const = default;
};
inline constexpr LoopState& loop_state = show_record<LoopState>;
inline constexpr int32_t& frame_counter = loop_state.frame_counter;
inline constexpr int32_t& quit_requested = loop_state.quit_requested;

// The five pictures, loaded once at start-up; the show never frees them.
struct Pictures {
    Image logo_image;
    Image disturb_image;
    Image drimsel_image;
    Image testcard_image;
    Image vurtek_image;
    bool operator==(const Pictures&) const = default;
};
inline constexpr Pictures& pictures = show_record<Pictures>;
inline constexpr Image& logo_image = pictures.logo_image;
inline constexpr Image& disturb_image = pictures.disturb_image;
inline constexpr Image& drimsel_image = pictures.drimsel_image;
inline constexpr Image& testcard_image = pictures.testcard_image;
inline constexpr Image& vurtek_image = pictures.vurtek_image;

// Loads the five pictures from DATA\PIC, in the show's order (a start-up step).
void load_pictures();

// The show, from start-up to the greeting block. Returns the process exit status.
int demo_main();

// Start-up alone, the show's first part: demo_main is demo_start_up, then
// demo_resume(ResumeAt::before_first_pass, 0).
void demo_start_up();

// Where a run that goes on from an earlier point of a run takes up: the end of start-up, or a
// present; every present of the show is the pass's own (at its end), a step of the fly-in, or a
// step of the fly-out.
enum class ResumeAt : uint8_t {
    before_first_pass,   // start-up has run (demo_start_up), no pass yet
    after_pass,          // the pass's present
    after_opening_step,  // the fly-in's step `step`
    after_closing_step,  // the fly-out's step `step`
};
// The show from just after a present, with every record (and what they point to) as that present
// left it and the keys due after it delivered, to the greeting block; start-up is not run again.
// Returns the process exit status.
int demo_resume(ResumeAt at, int32_t step);
