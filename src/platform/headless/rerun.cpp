#include "platform/headless/rerun.h"

#include <cstdlib>
#include <initializer_list>

#include "diagnostics/error_log.h"
#include "diagnostics/frame_rate.h"
#include "driver/demo.h"
#include "driver/random.h"
#include "driver/show.h"
#include "effects/landscape.h"
#include "effects/plasma.h"
#include "graphics/video.h"
#include "images/image.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "music/music.h"
#include "platform/headless/capture_host.h"

void capture_reset_show() {
    // What a run leaves behind by design: its handler (if it ended early), its music, its pictures.
    keyboard_remove();
    music_stop();
    music_module = nullptr;
    for (Image* image :
         {&logo_image, &disturb_image, &drimsel_image, &testcard_image, &vurtek_image}) {
        free_image(*image);
        *image = Image{};
    }
    // A script may end on an 0xE0 prefix byte, which keyboard_install keeps; one release byte
    // clears it (the tables it touches are rebuilt by the next install).
    keyboard_interrupt(0x80);

    close_video_mode();
    std::free(history_buffer);
    history_buffer = nullptr;
    video_mode = VideoMode{-1, {}, 0, 0, 0, 0, 0, 0, 0, 0};
    graphics_active = 0;
    mode_changed = 0;

    frame_counter = 0;
    quit_requested = 0;
    feedback_on = invert_on = blur_on = plasma_on = landscape_on = radial_blur_on = 0;
    depth16_on = 0;
    rand_state = 1;
    voxel_camera = VoxelCamera{};
    plasma_phases = PlasmaPhases{};
    error_count = 0;
    error_output_mode = 0;
    mouse_state = MouseState{};
    screenshot_number = 0;
    measured_frames = 0.0f;
    start_stamp = end_stamp = TimeStamp{};
    elapsed_hundredths = 0;
    frame_rate = 0.0f;

    capture_rewind_display();
    capture_rewind_keyboard();
}
