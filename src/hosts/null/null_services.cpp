// The rest of the null host; files, console and the time of day are the POSIX ones (posix/).
//   host_mouse_present  true: mouse_driver_reset (shared/host/mouse_driver.cpp) answers
//   clock_wait_ms       returns at once: the show's closing pause takes no time
#include "kit/host/host.h"
#include "platform/clock.h"

bool host_mouse_present() {
    return true;
}

void clock_wait_ms(uint32_t) {}
