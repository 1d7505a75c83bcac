// The null host runs the show to its end: the same texts as the capture host, on no display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/capture_run.h"
#include "support/temp_dir.h"

namespace {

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

}  // namespace
