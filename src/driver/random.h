// The single process-wide pseudo-random generator. Named demo_rand so that it never replaces the
// C library's rand, which other libraries in the process may call from their own threads.
#pragma once
#include <cstdint>

#include "driver/show_state.h"

// The generator's state.
struct RandomState {
    uint32_t rand_state = 1;  // never reseeded
    bool operator==(const RandomState&) const = default;
};
inline constexpr RandomState& random_state = show_record<RandomState>;
inline constexpr uint32_t& rand_state = random_state.rand_state;

// next = next * 1103515245 + 12345 (mod 2^32); result (next / 65536) mod 32768.
int32_t demo_rand();
