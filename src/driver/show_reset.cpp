#include "driver/show_reset.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "driver/show_state_copy.h"

void show_reset() {
    // The blocks and handles the records own. The show itself never frees its pictures, its
    // history buffer or its module; a run that never shut down also leaves its handler attached,
    // its frame buffers and its log open.
    keyboard_remove();
    music_stop();
    for (Image* image :
         {&logo_image, &disturb_image, &drimsel_image, &testcard_image, &vurtek_image})
        free_image(*image);
    close_video_mode();
    frame_buffer_delete(history_buffer);
    if (error_log_state.error_log != nullptr) std::fclose(error_log_state.error_log);

    reset_records(PassRecords{});
    reset_records(StartUpRecords{});
}
