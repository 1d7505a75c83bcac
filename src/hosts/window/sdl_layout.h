// The window host's arithmetic, kept apart from SDL so it can be checked on its own: where the
// frame goes in the window, how large the window opens, and the fallback frame timer.
#pragma once
#include <cstdint>

struct ViewRect {
    int32_t x, y, w, h;
};

// The frame scaled by the largest whole factor that fits the output, centred. An output smaller
// than the frame gets the frame shrunk to fit, keeping its shape, rather than cut off.
inline ViewRect fit_frame(int32_t output_w, int32_t output_h, int32_t frame_w, int32_t frame_h) {
    if (output_w <= 0 || output_h <= 0 || frame_w <= 0 || frame_h <= 0) return ViewRect{0, 0, 0, 0};
    const int32_t factor_w = output_w / frame_w;
    const int32_t factor_h = output_h / frame_h;
    const int32_t factor = factor_w < factor_h ? factor_w : factor_h;
    int32_t w, h;
    if (factor >= 1) {
        w = frame_w * factor;
        h = frame_h * factor;
    } else if (static_cast<int64_t>(output_w) * frame_h <=
               static_cast<int64_t>(output_h) * frame_w) {
        w = output_w;
        h = static_cast<int32_t>(static_cast<int64_t>(output_w) * frame_h / frame_w);
    } else {
        h = output_h;
        w = static_cast<int32_t>(static_cast<int64_t>(output_h) * frame_w / frame_h);
    }
    return ViewRect{(output_w - w) / 2, (output_h - h) / 2, w, h};
}

// The whole factor the window opens at: `preferred`, or the largest smaller one whose window fits
// the usable desktop; never below 1.
inline int32_t opening_factor(int32_t usable_w, int32_t usable_h, int32_t frame_w, int32_t frame_h,
                              int32_t preferred) {
    int32_t factor = preferred;
    while (factor > 1 && (frame_w * factor > usable_w || frame_h * factor > usable_h)) --factor;
    return factor < 1 ? 1 : factor;
}

// Paces presents to the display's refresh where presenting does not wait for the vertical blank
// (no vertical blank at all, as on a virtual display, or a compositor that lets presents through).
// Times are in counter ticks; `period` is one refresh of the display.
struct FramePacer {
    uint64_t due;          // the timer's next present, at the earliest
    uint64_t last_return;  // when the previous present came back
    bool started;
    bool timing;  // a present came back under a period after the one before: the timer keeps
                  // the pace from then on
};

// How long to wait before presenting at `now`.
inline uint64_t frame_pacer_wait(const FramePacer* pacer, uint64_t now) {
    return pacer->timing && now < pacer->due ? pacer->due - now : 0;
}

// Records a present made at `called` that came back at `returned`. A present that waits for the
// vertical blank comes back a period after the one before, give or take the system's wake-up
// jitter, which the 1/16 period of slack absorbs; anything earlier did not wait. Turning the timer
// on wrongly costs little: the presents then wait for the timer and the blank in turn, which still
// gives one frame a blank. The timer's presents follow a
// fixed grid, so that the waits' own lateness does not add up; a frame that misses its slot by
// more than a quarter period starts the grid afresh, so no burst of fast frames makes up for it.
inline void frame_pacer_presented(FramePacer* pacer, uint64_t called, uint64_t returned,
                                  uint64_t period) {
    const bool was_timing = pacer->timing;
    if (pacer->started && returned - pacer->last_return < period - period / 16)
        pacer->timing = true;
    if (!pacer->started || !was_timing || called > pacer->due + period / 4)
        pacer->due = called + period;
    else
        pacer->due += period;
    pacer->started = true;
    pacer->last_return = returned;
}
