// three-capture on a terminal: its progress bar is drawn while the frames are written, on a line
// of its own, and gone before the show's shutdown output; every line the show wrote stays as the
// show wrote it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/capture_run.h"
#include "support/temp_dir.h"

namespace {

// What a terminal shows after `bytes`: its lines, with the cursor movements three-capture uses
// (carriage return, line feed, erase to the end of the line) carried out.
std::vector<std::string> screen(const std::string& bytes) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        std::string& line = lines.back();
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (c == '\x1b' && bytes.compare(i, 3, "\x1b[K") == 0) {
            line.resize(std::min(line.size(), column));
            i += 2;
        } else {
            if (line.size() <= column) line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    return lines;
}

// The lines that hold anything, with the frame rate (which differs run to run) left out.
std::vector<std::string> written_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (std::string line : lines) {
        const std::size_t rate = line.find(" Message --> ");
        if (rate != std::string::npos) line = line.substr(0, rate) + " Message --> (rate)";
        if (line.find_first_not_of(' ') != std::string::npos) kept.push_back(line);
    }
    return kept;
}

// Everything three-capture writes to its standard error when that is a terminal (standard output
// goes nowhere), until it exits; and its exit status.
struct TerminalRun {
    std::string bytes;
    int status;
};
TerminalRun run_on_terminal(const std::string& dir, const std::vector<std::string>& args) {
    TerminalRun run{"", -1};
    int terminal = -1;
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid < 0) return run;
    if (pid == 0) {
        const int nowhere = open("/dev/null", O_RDWR);
        dup2(nowhere, STDIN_FILENO);
        dup2(nowhere, STDOUT_FILENO);
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<std::string> words = {THREE_CAPTURE_PATH, "--data", "."};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(THREE_CAPTURE_PATH, argv.data());
        _exit(127);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n > 0) {
            run.bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the capture has closed the terminal's other side
        }
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(CaptureTerminal, ProgressBarLeavesTheShowsLinesAlone) {
    struct Case {
        const char* what;
        const char* setup;
    };
    // Large PNG files, so that the capture lasts long enough for the bar to be drawn; without a
    // picture, so that the show writes an error line before the first frame.
    const Case cases[] = {
        {"a clean run", "ln -s '" THREE_DATA_DIR "' DATA"},
        {"a run whose start-up reports an error",
         "cp -r '" THREE_DATA_DIR "' DATA && rm DATA/PIC/vurtek.BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir(false);
        const CaptureRun plain =
            run_capture_in(dir.path(), "40 press esc\n", false, c.setup, "--png plain --scale 4");
        ASSERT_EQ(plain.status, 0) << plain.err;
        write_text_file(dir.file("keys.txt"), "40 press esc\n");
        const TerminalRun tty =
            run_on_terminal(dir.path(), {"--keys", "keys.txt", "--png", "shown", "--scale", "4"});
        ASSERT_EQ(tty.status, 0) << tty.bytes;
        EXPECT_NE(tty.bytes.find("/1201 frames "), std::string::npos)
            << "no progress bar was drawn:\n"
            << tty.bytes;
        EXPECT_EQ(written_lines(screen(tty.bytes)), written_lines(screen(plain.err)));
    }
}

}  // namespace
