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

void demo_start_up() {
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

// The closing: from the fly-out's step `first` on, then the pause, and the loop ends.
static void close_show(int32_t first) {
    show_closing_steps(first);
    clock_wait_ms(2000);
    quit_requested = 1;
}

// What a pass does after its present.
static void end_pass() {
    frame_counter += 1;
    if (show_stage() == ShowStage::closing) close_show(0);
}

static void run_frame_loop() {
    while (quit_requested == 0) {
        stats_count_frame();
        clear_frame();
        if (key_down(kKeyEscape) != 0) quit_requested = 1;
        show_frame_body();
        present_frame();
        end_pass();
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
    demo_start_up();
    run_frame_loop();
    shut_down();
    return 0;
}

int demo_resume(ResumeAt at, int32_t step) {
    switch (at) {
        case ResumeAt::before_first_pass:
            break;
        case ResumeAt::after_pass:
            end_pass();
            break;
        case ResumeAt::after_opening_step:
            show_frame_body_after_opening_step(step);
            present_frame();
            end_pass();
            break;
        case ResumeAt::after_closing_step:
            close_show(step + 1);
            break;
    }
    run_frame_loop();
    shut_down();
    return 0;
}
