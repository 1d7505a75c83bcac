// The frame hash of the hosts (kit/display/frame_hash.h), taking a 320 x 240 RGB24
// frame when no size is given.
#pragma once
#include "kit/display/frame_hash.h"

uint64_t frame_hash(const uint8_t* rgb, std::size_t size = 320 * 240 * 3);
