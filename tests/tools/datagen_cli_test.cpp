// The datagen program: what it writes where, that it writes the same bytes every time, and how it
// fails.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "datagen.hpp"

namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {"PIC/LOGO.BMP",     "PIC/disturb3.BMP", "PIC/drimsel.BMP",
                              "PIC/testcard.BMP", "PIC/vurtek.BMP",   "three.xm"};

class DatagenProgram : public testing::Test {
protected:
    const TempDir folder{false};
    const fs::path root = folder.path();

    // Exit status of datagen with the given arguments; its error output lands in `err`.
    int run(const std::string& args) {
        const fs::path log = root / "stderr.txt";
        const std::string cmd =
            std::string("'") + DATAGEN_EXE + "' " + args + " 2>'" + log.string() + "'";
        const int status = std::system(cmd.c_str());
        const std::vector<uint8_t> text = read_bytes(log);
        err.assign(text.begin(), text.end());
        fs::remove(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string quoted(const fs::path& p) {
        // Built by appending: g++ 12 warns falsely about "'" + string at -O3.
        std::string q = "'";
        q += p.string();
        q += "'";
        return q;
    }
    std::string err;
};

TEST_F(DatagenProgram, WritesEveryFileAndAnEmptyScreenshotFolder) {
    const fs::path out = root / "DATA";
    ASSERT_EQ(run(quoted(out)), 0) << err;
    EXPECT_EQ(err, "");
    const auto expected = datagen::generate_all();
    ASSERT_EQ(expected.size(), std::size(kFiles));
    for (const auto& f : expected) EXPECT_EQ(read_bytes(out / f.path), f.bytes) << f.path;
    ASSERT_TRUE(fs::is_directory(out / "SCREEN"));
    EXPECT_TRUE(fs::is_empty(out / "SCREEN"));
    // Nothing else: no temporary files left behind.
    size_t entries = 0;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, std::size(kFiles) + 2);  // the files, PIC and SCREEN
}

TEST_F(DatagenProgram, WritesTheSameBytesOnEveryRunAndLeavesOtherFilesAlone) {
    const fs::path a = root / "a";
    const fs::path b = root / "b";
    ASSERT_EQ(run(quoted(a)), 0) << err;
    ASSERT_EQ(run(quoted(b)), 0) << err;
    for (const char* f : kFiles) EXPECT_EQ(read_bytes(a / f), read_bytes(b / f)) << f;

    // A run over an existing tree replaces the files and keeps the user's own ones.
    std::ofstream(a / "SCREEN" / "shot0.bmp") << "mine";
    std::ofstream(a / "notes.txt") << "mine too";
    std::ofstream(a / "three.xm", std::ios::trunc) << "stale";
    ASSERT_EQ(run(quoted(a)), 0) << err;
    EXPECT_EQ(read_bytes(a / "three.xm"), read_bytes(b / "three.xm"));
    EXPECT_EQ(read_bytes(a / "SCREEN" / "shot0.bmp").size(), 4u);
    EXPECT_EQ(read_bytes(a / "notes.txt").size(), 8u);
}

TEST_F(DatagenProgram, RefusesWrongArguments) {
    EXPECT_EQ(run(""), 2);
    EXPECT_NE(err.find("usage"), std::string::npos) << err;
    EXPECT_EQ(run("one two"), 2);
    EXPECT_EQ(run("''"), 2);
}

TEST_F(DatagenProgram, FailsCleanlyWhenItCannotWrite) {
    // The output root is a plain file.
    std::ofstream(root / "file") << "x";
    EXPECT_EQ(run(quoted(root / "file")), 1);
    EXPECT_NE(err.find("cannot create directory"), std::string::npos) << err;

    // A directory stands where the module should go: the rename fails, and the temporary is gone.
    const fs::path out = root / "DATA";
    fs::create_directories(out / "three.xm" / "inside");
    EXPECT_EQ(run(quoted(out)), 1);
    EXPECT_NE(err.find("three.xm"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(out / "three.xm.partial"));
    EXPECT_TRUE(fs::is_directory(out / "three.xm" / "inside"));
}

}  // namespace
