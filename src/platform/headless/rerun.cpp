#include "platform/headless/rerun.h"

#include "platform/headless/capture_host.h"
#include "platform/shared/host/show_reset.h"

void capture_reset_show() {
    show_reset();
    capture_rewind_display();
    capture_rewind_keyboard();
}
