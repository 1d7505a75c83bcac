// The show run again in the same process, after capture_reset_show, must be the show a fresh
// process runs: the fuzz targets rely on that to run one show per input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <typeinfo>

#include "driver/show_reset.h"
#include "driver/show_state_copy.h"
#include "hosts/capture/rerun.h"
#include "platform/keyboard_source.h"
#include "platform/music_player.h"
#include "support/show_here.h"
#include "support/show_run.h"
#include "support/temp_dir.h"

namespace {

// Toggles, the picture key, both depths, and at the very end (after the last present) a release
// of make code 0x60, whose byte is the 0xE0 prefix: a run that kept it would see its first key
// as another one.
const char* const kBusyShow =
    "5 press m\n6 release m\n20 press 1\n40 release 1\n50 press c\n51 release c\n"
    "90 press v\n91 release v\n120 press c\n121 release c\n130 press s\n131 release s\n"
    "700 press p\n701 release p\n1201 release 0x60\n";

// Ends early in 16 bits a pixel with C and M held, the landscape on and a dangling prefix.
const char* const kDirtyEnding = "0 press v\n3 press c\n4 press m\n31 press esc\n31 release 0x60\n";

// Every record of the show's state changed, as a run cut short or a later feature might leave it:
// start-up by hand, without shutting down, then what the show's interface allows and the show
// itself never does. Run in a folder with the DATA.
void change_every_record() {
    open_error_log(-1);  // errors counted and written nowhere; the log stays open
    keyboard_install();  // the handler stays attached
    keyboard_interrupt(0x2E);
    flip_single_shot(0x32);
    set_key_alias(300, 0x32);
    key_ring()[3] = 0x1F;
    keyboard_interrupt(0xE0);  // a prefix waiting for its key
    mouse_detect();
    mouse_state.x_position = 12;
    build_trig_tables();
    set_video_mode(320, 240, 16);
    init_landscape();
    load_pictures();
    stats_start();
    music_start();
    frame_counter = 700;
    quit_requested = 1;
    feedback_on = depth16_on = 1;
    update_landscape();
    draw_plasma(0, 0, 8, 8);
    stats_count_frame();
    stats_stop();
    elapsed_hundredths = 3;
    frame_rate = 1.5f;
    screenshot_number = 9;
    report_error("counted");
}

// The records of a list that are (or are not) as a fresh process has them, by type name.
template <typename... Records>
std::string records(RecordList<Records...>, bool fresh) {
    std::string names;
    ((names += (show_record<Records> == Records{}) == fresh
                   ? std::string(typeid(Records).name()) + " "
                   : ""),
     ...);
    return names;
}

// The pictures and frame buffers a reset forgot to free would show in the sanitizer build.
TEST(InProcessRerun, ResetGivesBackWhatTheRecordsHoldAndLeavesThemFresh) {
    TempDir dir;
    std::filesystem::create_directory_symlink(THREE_DATA_DIR, "DATA");
    change_every_record();
    ASSERT_EQ(records(PassRecords{}, true) + records(StartUpRecords{}, true), "")
        << "the fixture changes every record";
    void* const module = music_module;
    ASSERT_NE(module, nullptr);

    show_reset();
    EXPECT_EQ(records(PassRecords{}, false) + records(StartUpRecords{}, false), "");
    EXPECT_EQ(keyboard_source_get_handler(), nullptr) << "the host has its handler back";
    EXPECT_EQ(music_kit_free_module(module), 0) << "the module is freed";
    EXPECT_EQ(music_kit_close(), 0) << "the kit is closed";
    EXPECT_NE(read_text_file("Error.log"), "") << "the log is closed, so its banner is written out";
    capture_reset_show();
}

// The frame-rate line holds the clock's reading; the rest of standard error must match.
std::string without_rate(const std::string& err) {
    const std::size_t begin = err.find(" Message --> ");
    const std::size_t end = err.find(" Frames pro second");
    if (begin == std::string::npos || end == std::string::npos) return err;
    return err.substr(0, begin) + err.substr(end);
}

// got, run in this process, against the same script in a fresh process; reference is an earlier
// run here whose console output got must repeat.
void expect_same_show(const ShowHere& got, const ShowRun& fresh, const ShowHere& reference,
                      const char* what) {
    ASSERT_TRUE(got.ok) << what;
    ASSERT_EQ(got.presents.size(), fresh.presents.size()) << what;
    for (std::size_t i = 0; i < got.presents.size(); ++i)
        ASSERT_TRUE(same_present(got.presents[i], fresh.presents[i]))
            << what << ": first difference at present " << i;
    EXPECT_EQ(got.log, fresh.log) << what;
    EXPECT_EQ(got.out, reference.out) << what;
    EXPECT_EQ(without_rate(got.err), without_rate(reference.err)) << what;
}

TEST(InProcessRerun, EveryRunIsTheShowOfAFreshProcess) {
    const ShowRun fresh = run_show(kBusyShow);
    ASSERT_TRUE(fresh.ok);
    ASSERT_EQ(fresh.presents.size(), 1201u);
    const ShowRun fresh_dirty = run_show(kDirtyEnding);
    ASSERT_TRUE(fresh_dirty.ok);
    ASSERT_EQ(fresh_dirty.presents.back().depth16_on, 1) << "the run ends in 16 bits a pixel";

    const ShowHere first = run_show_here(kBusyShow);
    ASSERT_NO_FATAL_FAILURE(expect_same_show(first, fresh, first, "first run"));
    const ShowHere dirty = run_show_here(kDirtyEnding);
    ASSERT_NO_FATAL_FAILURE(expect_same_show(dirty, fresh_dirty, dirty, "run after a full show"));
    const ShowHere again = run_show_here(kBusyShow);
    ASSERT_NO_FATAL_FAILURE(expect_same_show(again, fresh, first, "run after the early ending"));
    {
        TempDir dir;
        std::filesystem::create_directory_symlink(THREE_DATA_DIR, "DATA");
        change_every_record();
    }
    const ShowHere after_changes = run_show_here(kDirtyEnding);
    expect_same_show(after_changes, fresh_dirty, dirty, "run after every record was changed");
}

}  // namespace
