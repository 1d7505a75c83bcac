// The module's instruments, synthesised: drums from noise and swept sines, the tonal instruments
// from sums of harmonics that loop seamlessly.
#pragma once

#include <vector>

#include "xm.hpp"

namespace datagen {

// 1-based instrument numbers as the patterns use them.
enum Instrument : uint8_t {
    kKick = 1,
    kSnare,
    kClosedHat,
    kOpenHat,
    kCrash,
    kBass,
    kLead,
    kArp,
    kPad,
    kRiser,
    kInstrumentCount = kRiser,
};

std::vector<XmInstrument> make_instruments();

// Sets relative note and finetune so that C-4 plays the sample at rate_at_c4 frames per second.
void tune_sample(XmSample& sample, double rate_at_c4);

}  // namespace datagen
