// The frame loop end to end, through three-capture.
#include <gtest/gtest.h>

#include <string>

#include "support/capture_run.h"
#include "support/show_texts.h"

namespace {

// The frame-rate line's count, parsed from the end of standard error.
std::string reported_frames(const std::string& err) {
    const std::size_t open = err.rfind("( ");
    const std::size_t close = err.rfind(" Frames )");
    if (open == std::string::npos || close == std::string::npos) return "<none>";
    return err.substr(open + 2, close - open - 2);
}

TEST(FrameLoop, WholeShowWithoutKeys) {
    const CaptureRun run = run_capture("", true);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.frames(), 1201u) << "801 passes and two transitions of 200";
    EXPECT_EQ(run.out, greeting_block());
    EXPECT_EQ(reported_frames(run.err), "801");
    EXPECT_EQ(run.err.rfind(" Frames pro second ( 801 Frames )  "),
              run.err.size() - std::string(" Frames pro second ( 801 Frames )  ").size());
}

TEST(FrameLoop, EscapeEndings) {
    struct Case {
        const char* script;
        std::size_t frames;
        const char* passes;
    };
    const Case cases[] = {
        // Held from the start: the first pass is drawn and presented, nothing more.
        {"0 press esc\n", 1, "1"},
        // Pressed after the tenth present: that pass is the last.
        {"10 press esc\n", 11, "11"},
        // Pressed and released inside the opening transition: lost.
        {"450 press esc\n460 release esc\n", 1201, "801"},
        // Still down when the pass after the transition tests it: that pass is the last.
        {"450 press esc\n", 602, "402"},
        // In the pass with counter 1000: the closing transition still runs.
        {"1000 press esc\n", 1201, "801"},
    };
    for (const Case& c : cases) {
        const CaptureRun run = run_capture(c.script, true);
        EXPECT_EQ(run.status, 0) << c.script;
        EXPECT_EQ(run.frames(), c.frames) << c.script;
        EXPECT_EQ(reported_frames(run.err), c.passes) << c.script;
        EXPECT_EQ(run.out, greeting_block()) << c.script;
    }
}

// The clean verdict needs everything start-up loads: with the generated DATA the log holds the
// banner and the verdict alone; with pictures missing it holds their errors and no verdict.
TEST(FrameLoop, OnlyARunWithAllItsDataLeavesACleanLog) {
    struct Case {
        const char* what;
        const char* setup;
        bool clean;
    };
    const Case cases[] = {
        {"the generated DATA", "ln -s '" THREE_DATA_DIR "' DATA", true},
        {"no DATA", "", false},
        {"empty DATA folders", "mkdir -p DATA/PIC DATA/SCREEN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CaptureRun run = run_capture("0 press esc\n", false, c.setup);
        EXPECT_EQ(run.status, 0);
        if (c.clean) {
            EXPECT_EQ(run.log, kLogBanner + kCleanVerdict);
            EXPECT_EQ(run.err.rfind(kCleanVerdict, 0), 0u) << run.err;
        } else {
            EXPECT_EQ(run.log.rfind(kLogBanner + "\nError 1 --> FILE ERROR :  ", 0), 0u) << run.log;
            EXPECT_EQ(run.log.find("No Errors"), std::string::npos) << run.log;
            EXPECT_NE(run.err.find(kErrorVerdict), std::string::npos) << run.err;
        }
    }
}

TEST(Capture, CommandLineErrorsStopBeforeTheShow) {
    struct Case {
        const char* extra;
        const char* message;
    };
    const Case cases[] = {
        {"--bogus", "unknown option"},
        {"--keys", "needs a value"},
        {"--keys missing.txt", "cannot read key script"},
    };
    for (const Case& c : cases) {
        const CaptureRun run = run_capture("", false, "", c.extra);
        EXPECT_EQ(run.status, 2) << c.extra;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.extra << ": " << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_EQ(run.out, "") << c.extra;
        EXPECT_EQ(run.log, "") << "nothing ran";
    }
    const CaptureRun unwritable = run_capture("", false, "", "--raw /nonexistent-dir/x.rgb");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
    EXPECT_EQ(unwritable.log, "") << "nothing ran";

    const CaptureRun bad = run_capture("5 press nothing\n", false);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("keys.txt: line 1:"), std::string::npos) << bad.err;

    const CaptureRun help = run_capture("", false, "", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: three-capture"), std::string::npos);
}

}  // namespace
