#include "diagnostics/error_log.h"

#include <gtest/gtest.h>

#include "support/show_texts.h"
#include "support/temp_dir.h"

namespace {

TEST(ErrorLog, CleanRunLeavesBannerAndVerdict) {
    TempDir dir;
    write_text_file("Error.log", "old contents that must not survive");
    error_count = 0;
    testing::internal::CaptureStderr();
    open_error_log(2);
    close_error_log();
    const std::string screen = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_text_file("Error.log"), kLogBanner + kCleanVerdict);
    EXPECT_EQ(screen, kCleanVerdict);
}

TEST(ErrorLog, ErrorsAreNumberedAndTheVerdictGoesToTheScreenOnly) {
    TempDir dir;
    error_count = 0;
    testing::internal::CaptureStderr();
    open_error_log(2);
    report_error("first");
    report_error("second");
    close_error_log();
    const std::string screen = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_text_file("Error.log"), kLogBanner + "\nError 1 --> first\nError 2 --> second");
    EXPECT_EQ(screen, "\nError 1 --> first\nError 2 --> second" + kErrorVerdict);
    EXPECT_EQ(error_count, 2);
}

// However long, a message reaches the screen whole, and the count grows past one digit.
TEST(ErrorLog, LongMessagesAndManyErrorsReachTheScreenWhole) {
    TempDir dir;
    error_count = 0;
    const std::string long_text(20000, 'x');
    open_error_log(1);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 11; ++i) report_error("e");
    report_error(long_text.c_str());
    log_message(long_text.c_str(), 1);
    const std::string screen = testing::internal::GetCapturedStderr();
    std::string expected;
    for (int i = 1; i <= 11; ++i) expected += "\nError " + std::to_string(i) + " --> e";
    expected += "\nError 12 --> " + long_text + "\n Message --> " + long_text + " ";
    EXPECT_EQ(screen, expected);
    error_count = 1;
    testing::internal::CaptureStderr();
    close_error_log();
    testing::internal::GetCapturedStderr();
    error_count = 0;
}

TEST(ErrorLog, OutputModesAndMessageTargets) {
    struct Case {
        int32_t mode;
        bool in_file;
        bool on_screen;
    };
    const Case cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {7, false, false}};
    for (const Case& c : cases) {
        TempDir dir;
        error_count = 0;
        open_error_log(c.mode);
        testing::internal::CaptureStderr();
        report_error("boom");
        const std::string screen = testing::internal::GetCapturedStderr();
        close_error_log();  // error_count 1: nothing more reaches the file
        const bool in_file =
            read_text_file("Error.log").find("\nError 1 --> boom") != std::string::npos;
        EXPECT_EQ(in_file, c.in_file) << "mode " << c.mode;
        EXPECT_EQ(screen == "\nError 1 --> boom", c.on_screen) << "mode " << c.mode;
        EXPECT_EQ(error_count, 1) << "counted whether or not it was written";
    }

    TempDir dir;
    open_error_log(2);
    testing::internal::CaptureStderr();
    log_message("to file", 0);
    log_message("shown", 1);
    log_message("both", 2);
    log_message("nowhere", 3);
    const std::string screen = testing::internal::GetCapturedStderr();
    error_count = 1;
    close_error_log();
    EXPECT_EQ(screen, "\n Message --> shown both");
    EXPECT_EQ(read_text_file("Error.log"), kLogBanner + "to fileboth");
    error_count = 0;
}

// A run that is cut short (a signal, a crash) leaves in the file everything logged so far: the
// file holds each text as soon as it is written, not only once the log is closed.
TEST(ErrorLog, EachWriteIsInTheFileAtOnce) {
    TempDir dir;
    error_count = 0;
    testing::internal::CaptureStderr();
    open_error_log(2);
    EXPECT_EQ(read_text_file("Error.log"), kLogBanner);
    report_error("first");
    EXPECT_EQ(read_text_file("Error.log"), kLogBanner + "\nError 1 --> first");
    log_message("plain", 0);
    EXPECT_EQ(read_text_file("Error.log"), kLogBanner + "\nError 1 --> firstplain");
    close_error_log();
    testing::internal::GetCapturedStderr();
    error_count = 0;
}

TEST(ErrorLog, UncreatableLogStillReportsToTheScreen) {
    TempDir dir;
    // A directory in the log's place: the file cannot be created.
    ASSERT_EQ(system("mkdir Error.log"), 0);
    error_count = 0;
    testing::internal::CaptureStderr();
    open_error_log(2);
    report_error("still shown");
    close_error_log();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nError 1 --> still shown" + kErrorVerdict);
    error_count = 0;
}

}  // namespace
