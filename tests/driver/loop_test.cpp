// The frame loop end to end, through three-capture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/keys/key_script.h"
#include "support/capture_run.h"
#include "support/show_texts.h"
#include "support/temp_dir.h"
#include "three_version.h"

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

// Every form of a command line that does not run the show: what it prints where, and its exit
// status. None of them starts the show (no Error.log).
TEST(Capture, CommandLinesThatDoNotRunTheShow) {
    struct Case {
        const char* extra;
        int status;
        const char* out;  // in standard output
        const char* err;  // in standard error, which is then one line
    };
    const Case cases[] = {
        {"--help", 0, "usage: three-capture", ""},
        {"-h", 0, "usage: three-capture", ""},
        {"--version", 0, "three-capture " THREE_VERSION "\n", ""},
        {"--bogus", 2, "", "three-capture: unknown option '--bogus' (see --help)\n"},
        {"-x", 2, "", "three-capture: unknown option '-x' (see --help)\n"},
        {"--keys", 2, "", "three-capture: option --keys needs a value\n"},
        {"--fps", 2, "", "three-capture: option --fps needs a value\n"},
        {"--help=yes", 2, "", "three-capture: option --help takes no value\n"},
        {"--version=2", 2, "", "three-capture: option --version takes no value\n"},
        {"stray", 2, "", "three-capture: unexpected argument 'stray' (see --help)\n"},
        {"--keys missing.txt", 2, "",
         "three-capture: cannot read key script 'missing.txt': No such file or directory\n"},
        {"--data nowhere", 2, "", "three-capture: --data 'nowhere': no such folder\n"},
        {"--data ''", 2, "", "three-capture: --data '': no such folder\n"},
        // A folder without the show's DATA would give a show without pictures.
        {"--data /", 2, "", "three-capture: --data '/': holds no DATA folder\n"},
        {"--data /dev/null", 2, "", "three-capture: --data '/dev/null': not a folder\n"},
        {"--fps 0", 2, "", "three-capture: --fps takes a whole number from 1 to 1000\n"},
        {"--fps=1001", 2, "", "three-capture: --fps takes a whole number from 1 to 1000\n"},
        {"--fps x", 2, "", "three-capture: --fps takes a whole number from 1 to 1000\n"},
        {"--fps -5", 2, "", "three-capture: --fps takes a whole number from 1 to 1000\n"},
        {"--scale 0", 2, "", "three-capture: --scale takes a whole number from 1 to 16\n"},
        {"--scale 17", 2, "", "three-capture: --scale takes a whole number from 1 to 16\n"},
        {"--scale 2x", 2, "", "three-capture: --scale takes a whole number from 1 to 16\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        const CaptureRun run = run_capture("", false, "", c.extra);
        EXPECT_EQ(run.status, c.status);
        if (c.out[0] == '\0') {
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        }
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.log, "") << "nothing ran";
    }
    // The usage names every option and where the show's own text goes with --raw -.
    const std::string usage = run_capture("", false, "", "--help").out;
    for (const char* word : {"--keys", "--raw", "--png", "--video", "--audio", "--fps", "--scale",
                             "--data", "--help", "--version", "standard error", ".mkv", ".mp4"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    EXPECT_EQ(usage.find("append"), std::string::npos) << "the files are written anew";

    const CaptureRun bad = run_capture("5 press nothing\n", false);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("keys.txt: line 1:"), std::string::npos) << bad.err;
}

// An option's value may follow it or be joined to it with "=".
TEST(Capture, OptionValuesEitherWay) {
    const TempDir dir(false);
    const CaptureRun spaced =
        run_capture_in(dir.path(), "3 press esc\n", true, "", "--fps 30 --audio a.wav");
    const CaptureRun joined =
        run_capture_in(dir.path(), "3 press esc\n", true, "", "--fps=30 --audio=b.wav");
    ASSERT_EQ(spaced.status, 0) << spaced.err;
    ASSERT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(spaced.raw, joined.raw);
    const std::vector<uint8_t> a = read_bytes(dir.file("a.wav"));
    EXPECT_EQ(a.size(), 44u + 4 * 6400) << "4 frames at 30 a second";
    EXPECT_EQ(read_bytes(dir.file("b.wav")), a);
}

// A key script is held in a table no larger than the parser's limit of events needs, whatever
// the file's length; a script with more events is refused.
TEST(Capture, KeyScriptsAreBoundedByTheEventLimit) {
    std::string events;
    for (uint32_t i = 0; i + 1 < kKeyScriptMaxEvents; ++i) events += "2000 press m\n";
    events += "0 press esc\n";
    const CaptureRun most = run_capture(events, false);
    EXPECT_EQ(most.status, 0) << most.err;
    const CaptureRun over = run_capture(events + "2000 release m\n", false);
    EXPECT_EQ(over.status, 2);
    EXPECT_NE(over.err.find("too many events (at most 65536)"), std::string::npos) << over.err;
    EXPECT_EQ(over.log, "") << "refused before the show";

    // 24 MiB of comments and one event: the process gets by with the text and 64 MiB more of
    // address space (a table sized by the text's length alone would take 150 MiB). Address
    // space is no measure under AddressSanitizer, which reserves terabytes of it.
#if !defined(__SANITIZE_ADDRESS__)
    const std::string comment(79, '#');
    std::string big;
    big.reserve(std::size_t{24} << 20);
    while (big.size() < (std::size_t{24} << 20)) big += comment + "\n";
    big += "0 press esc\n";
    const CaptureRun comments =
        run_capture(big, false, "", "", "ulimit -v " + std::to_string((24 + 64) << 10) + ";");
    EXPECT_EQ(comments.status, 0) << comments.err;
    EXPECT_EQ(comments.log.rfind(kLogBanner + "\nError 1 --> FILE ERROR :  ", 0), 0u)
        << "the show ran";
#endif
}

// The show's DATA: from the folder --data names (Error.log still goes where the capture runs);
// without it from ./DATA when there is one, else the DATA built with the program.
TEST(Capture, DataFromTheOptionOrFoundByDefault) {
    // A DATA without one picture, to tell it from the built one.
    const std::string own_data = "cp -r '" THREE_DATA_DIR "' DATA && rm DATA/PIC/vurtek.BMP";
    struct Case {
        const char* what;
        const char* setup;
        const char* data;  // the --data option; null for none
        bool clean;        // else the log tells vurtek.BMP or every picture missing
        const char* missing;
    };
    const Case cases[] = {
        {"no DATA here: the built one", "", nullptr, true, ""},
        {"./DATA", "own", nullptr, false, "vurtek"},
        {"--data a folder holding DATA", "mkdir elsewhere && cd elsewhere && own", "elsewhere",
         false, "vurtek"},
        {"--data a folder with an empty DATA", "mkdir -p empty/DATA", "empty", false, "LOGO"},
        {"--data beats ./DATA", "own && mkdir -p empty/DATA", "empty", false, "LOGO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir(false);
        std::string setup = c.setup;
        for (std::size_t at; (at = setup.find("own")) != std::string::npos;)
            setup.replace(at, 3, own_data);
        const std::string data = c.data != nullptr ? std::string(" --data ") + c.data : "";
        const std::string command =
            "cd '" + dir.path() + "' && (true " + (setup.empty() ? "" : "&& " + setup) + ") && '" +
            THREE_CAPTURE_PATH + "'" + data + " --keys /dev/null >/dev/null 2>&1 </dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string log = read_text_file(dir.file("Error.log"));
        if (c.clean) {
            EXPECT_EQ(log, kLogBanner + kCleanVerdict);
        } else {
            EXPECT_NE(log.find(std::string("FILE ERROR :  DATA\\PIC\\") + c.missing),
                      std::string::npos)
                << log;
        }
        if (c.data != nullptr) {
            EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(c.data) + "/Error.log")))
                << "the log is written where the capture runs";
        }
    }
}

}  // namespace
