#include "driver/random.h"

int32_t demo_rand() {
    rand_state = rand_state * 1103515245u + 12345u;
    return static_cast<int32_t>((rand_state / 65536u) % 32768u);
}
