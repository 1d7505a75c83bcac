// The player's checkpoints: the show's whole state at presents of its runs, seen or unseen, so
// that a seek goes on from the nearest one instead of running the show again from its start.
// Taken every `spacing` presents; when they would hold more than kCheckpointBudget the spacing
// doubles and every other one goes. A change of the record at a frame makes every checkpoint
// after it wrong: the player drops those.
#pragma once
#include <cstddef>
#include <cstdint>

#include "driver/demo.h"
#include "driver/show_checkpoint.h"

inline constexpr std::size_t kCheckpointBudget = std::size_t{32} << 20;
inline constexpr uint32_t kCheckpointFirstSpacing = 8;

struct Checkpoint {
    uint32_t presents;  // taken at this present, before the keys due after it
    ResumeAt at;        // where the show takes up from it
    int32_t step;
    ShowCheckpoint state;
};

// Takes one at the present `presents` (counted in this run, from 1; 0 for the end of start-up)
// when it falls on the spacing and none is there yet. Keeps the frame being drawn where the show
// draws on over it.
void checkpoints_take(uint32_t presents, ResumeAt at, int32_t step);
// The latest taken before the present `target`, or null.
const Checkpoint* checkpoints_before(uint32_t target);
// Drops those taken after the present `frame`: a key event at `frame` changes what follows.
void checkpoints_drop_after(uint32_t frame);
// Drops them all.
void checkpoints_clear();
// What they hold, in bytes, and how many there are.
std::size_t checkpoints_bytes();
uint32_t checkpoints_count();
uint32_t checkpoints_spacing();
