// The single process-wide pseudo-random generator. Named demo_rand so that it never replaces the
// C library's rand, which other libraries in the process may call from their own threads.
#pragma once
#include <cstdint>

// next = next * 1103515245 + 12345 (mod 2^32); result (next / 65536) mod 32768.
int32_t demo_rand();
// The generator's state (1 at program start); for tests.
extern uint32_t rand_state;
