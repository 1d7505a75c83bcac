#include "driver/demo.h"

#include "diagnostics/error_log.h"
#include "diagnostics/frame_rate.h"
#include "driver/show.h"
#include "effects/landscape.h"
#include "effects/plasma.h"
#include "graphics/video.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "music/music.h"
#include "platform/clock.h"
#include "platform/console.h"

void load_pictures() {
    logo_image = load_bmp("DATA\\PIC\\LOGO.BMP");
    disturb_image = load_bmp("DATA\\PIC\\disturb3.BMP");
    drimsel_image = load_bmp("DATA\\PIC\\drimsel.BMP");
    testcard_image = load_bmp("DATA\\PIC\\testcard.BMP");
    vurtek_image = load_bmp("DATA\\PIC\\vurtek.BMP");
}

static void start_up() {
    open_error_log(2);
    keyboard_install();
    mouse_detect();
    build_trig_tables();
    mouse_set_ratio(6, 4);
    set_video_mode(320, 240, 32);
    init_landscape();
    mouse_set_ranges();
    load_pictures();
    stats_start();
    music_start();
}

static void run_frame_loop() {
    while (quit_requested == 0) {
        stats_count_frame();
        clear_frame();
        if (key_down(kKeyEscape) != 0) quit_requested = 1;
        show_frame_body();
        present_frame();
        frame_counter += 1;
        if (frame_counter > 1000) {
            show_closing_transition();
            clock_wait_ms(2000);
            quit_requested = 1;
        }
    }
}

// The greeting block: 142 texts, no line breaks between them.
static void print_greetings() {
    for (int i = 0; i < 34; ++i) console_write_output(" Thanks to Orvik and ... :)  ");
    for (int i = 0; i < 45; ++i) console_write_output("   ........................");
    for (int i = 0; i < 28; ++i) console_write_output(" Brastolex '99  ");
    console_write_output(" Brastolex   ");
    for (int i = 0; i < 16; ++i) {
        console_write_output(" thanks to all Organizers for the crazy party and kewl location !");
        console_write_output(" hi to Vodrin / Mostrel :)");
    }
    console_write_output(" thanks to all Organizers for the crazy party and kewl location !");
    console_write_output(" hi to Frandu / Ostervale :)");
    console_flush_output();
}

static void shut_down() {
    stats_stop();
    close_video_mode();
    keyboard_remove();
    close_error_log();
    stats_report();
    print_greetings();
}

int demo_main() {
    start_up();
    run_frame_loop();
    shut_down();
    return 0;
}
