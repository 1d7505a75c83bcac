// The null host runs the show to its end: the same texts as the capture host, on no display; with
// a key script it writes the hash of every frame, which must be the capture's frames.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/capture_run.h"
#include "support/show_texts.h"
#include "support/temp_dir.h"

namespace {

struct NullRun {
    int status;
    std::string out;
    std::string err;
};

// three-null with `args` in a fresh folder holding the DATA and, as keys.txt, `script`.
NullRun run_null(const std::string& args, const std::string& script = "") {
    TempDir dir;
    std::filesystem::create_directory_symlink(THREE_DATA_DIR, "DATA");
    write_text_file("keys.txt", script);
    const std::string command = "'" THREE_NULL_PATH "' " + args + " >out.txt 2>err.txt </dev/null";
    const int raw = std::system(command.c_str());
    return NullRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text_file("out.txt"),
                   read_text_file("err.txt")};
}

// The texts with the frame rate's figure, which no two runs share, taken out.
std::string without_rate(std::string text) {
    const std::string tail = " Frames pro second";
    for (std::size_t at = text.find(tail); at != std::string::npos; at = text.find(tail, at + 1)) {
        std::size_t figure = at;
        while (figure > 0 && (std::isdigit(static_cast<unsigned char>(text[figure - 1])) != 0 ||
                              text[figure - 1] == '.'))
            --figure;
        std::size_t arrow = figure;
        while (arrow > 0 && text[arrow - 1] == ' ') --arrow;
        if (figure == at || arrow == figure || arrow < 3 || text.compare(arrow - 3, 3, "-->") != 0)
            continue;
        text.replace(arrow, at - arrow, " #");
        at = arrow + 2;
    }
    return text;
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(NullHost, RunsTheShowToItsEnd) {
    std::string out, err, log;
    int status = -1;
    {
        TempDir dir;
        std::filesystem::create_directory_symlink(THREE_DATA_DIR, "DATA");
        const int raw = std::system("'" THREE_NULL_PATH "' >out.txt 2>err.txt </dev/null");
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        out = read_text_file("out.txt");
        err = read_text_file("err.txt");
        log = read_text_file("Error.log");
    }
    const CaptureRun capture = run_capture("", false, "ln -s '" THREE_DATA_DIR "' DATA");
    ASSERT_EQ(capture.status, 0);

    EXPECT_EQ(status, 0);
    const std::string verdict = "No Errors  -->  Have a nice day";
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), verdict.size())), verdict) << log;
    EXPECT_EQ(log, capture.log);
    EXPECT_EQ(out.rfind(" Thanks to Orvik", 0), 0u) << "the greetings";
    EXPECT_EQ(out, capture.out);
    const std::string rate_end = " Frames pro second ( 801 Frames )  ";
    ASSERT_GE(err.size(), rate_end.size());
    EXPECT_EQ(err.substr(err.size() - rate_end.size()), rate_end) << err;
}

// The check a port passes: for the same keys, the lines are the capture's frames, numbered and
// hashed. The scripts: none; toggles held over frames; keys at frame 0, a key in the fly-in and
// an Escape that ends the show early.
TEST(NullHost, KeyScriptLinesAreTheHashesOfTheCapturesFrames) {
    const char* const scripts[] = {
        "",
        "5 press 1\n30 release 1\n50 press c\n51 release c\n60 press c\n61 release c\n"
        "120 press v\n121 release v\n250 press r\n251 release r\n",
        "30 press m\n31 release m\n60 press s\n61 release s\n90 press p\n91 release p\n"
        "640 press n\n641 release n\n705 press 1\n720 release 1\n850 press s\n851 release s\n"
        "1001 press v\n1002 release v\n",
        "0 press m\n1 release m\n100 press c\n110 release c\n380 press 1\n500 release 1\n"
        "900 press v\n903 release v\n990 press esc\n",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        const CaptureRun capture = run_capture(script, true, "ln -s '" THREE_DATA_DIR "' DATA");
        ASSERT_EQ(capture.status, 0) << capture.err;
        ASSERT_GT(capture.frames(), 0u);
        std::string expected;
        for (std::size_t i = 0; i < capture.frames(); ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "%zu %016" PRIx64 "\n", i + 1,
                          frame_hash(capture.frame(i)));
            expected += line;
        }
        const NullRun run = run_null("--keys keys.txt", script);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected);
        // The show's own standard output follows its standard error, as with --raw -.
        EXPECT_EQ(without_rate(run.err), without_rate(capture.err + capture.out));
        EXPECT_TRUE(ends_with(run.err, greeting_block()));
    }
}

TEST(NullHost, CommandLine) {
    struct Case {
        const char* args;
        const char* script;
        int status;
        const char* out_has;  // "" for nothing on standard output
        const char* err_has;
    };
    const Case cases[] = {
        {"--help", "", 0, "--keys FILE", ""},
        {"--keys", "", 2, "", "unknown argument --keys"},
        {"--frames 3", "", 2, "", "unknown argument --frames"},
        {"--keys missing.txt", "", 2, "", "missing.txt"},
        {"--keys keys.txt", "10 press nokey\n", 2, "", "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const NullRun run = run_null(c.args, c.script);
        EXPECT_EQ(run.status, c.status);
        if (c.out_has[0] == '\0') {
            EXPECT_EQ(run.out, "");
        }
        EXPECT_NE(run.out.find(c.out_has), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
    }
}

}  // namespace
