#include "hosts/capture/rerun.h"

#include "driver/show_reset.h"
#include "hosts/capture/capture_host.h"

void capture_reset_show() {
    show_reset();
    capture_rewind_display();
    capture_rewind_keyboard();
}
