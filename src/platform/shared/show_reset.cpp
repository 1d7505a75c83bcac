#include "platform/shared/show_reset.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "diagnostics/error_log.h"
#include "diagnostics/frame_rate.h"
#include "driver/demo.h"
#include "driver/random.h"
#include "driver/show.h"
#include "driver/show_state.h"
#include "effects/landscape.h"
#include "effects/plasma.h"
#include "graphics/video.h"
#include "images/image.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "music/music.h"

void show_reset() {
    // The blocks and handles the records own. The show itself never frees its pictures, its
    // history buffer or its module; an early end leaves the handler attached.
    keyboard_remove();
    music_stop();
    for (Image* image :
         {&logo_image, &disturb_image, &drimsel_image, &testcard_image, &vurtek_image})
        free_image(*image);
    close_video_mode();
    std::free(history_buffer);
    if (error_log_state.error_log != nullptr) std::fclose(error_log_state.error_log);

    reset_records(PassRecords{});
    reset_records(StartUpRecords{});
}
