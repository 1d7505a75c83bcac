// "three": the show's tune, composed in code.
#pragma once

#include "xm.hpp"

namespace datagen {

inline constexpr int kSongChannels = 12;

XmModule compose_song();

}  // namespace datagen
