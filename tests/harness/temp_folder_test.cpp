// The tests' temporary folders: made fresh under $TMPDIR (else /tmp), removed with all they hold
// and nothing else, and never a fallback to a folder that is already there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Sets TMPDIR (or unsets it, for nullopt) for the object's life.
class ScopedTmpdir {
public:
    explicit ScopedTmpdir(const std::optional<std::string>& value) {
        const char* old = std::getenv("TMPDIR");
        if (old != nullptr) old_ = old;
        if (value) {
            setenv("TMPDIR", value->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    ~ScopedTmpdir() {
        if (old_) {
            setenv("TMPDIR", old_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> old_;
};

std::string current_directory() {
    return fs::current_path().string();
}

TEST(TempDir, MadeUnderTmpdirEnteredAndRemovedWithAllItHolds) {
    const TempDir root(false);
    write_text_file(root.file("keep.txt"), "not the test's");
    const std::string before = current_directory();
    std::string made;
    {
        const ScopedTmpdir tmpdir(root.path());
        const TempDir dir;
        made = dir.path();
        EXPECT_EQ(fs::path(made).parent_path(), fs::path(root.path()));
        EXPECT_EQ(fs::path(made).filename().string().rfind(
                      "three-TempDir.MadeUnderTmpdirEnteredAndRemovedWithAllItHolds-", 0),
                  0u);
        EXPECT_EQ(current_directory(), made);
        // What a test leaves in its folder: files, folders, and links to things outside that
        // must survive it.
        fs::create_directories("DATA/PIC/deep");
        write_text_file("DATA/PIC/deep/x.bmp", "x");
        fs::create_symlink(root.file("keep.txt"), "link_to_file");
        fs::create_directory_symlink(root.path(), "DATA/link_to_folder");
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(current_directory(), before);
    EXPECT_EQ(read_text_file(root.file("keep.txt")), "not the test's");
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), {}), 1);
}

TEST(TempDir, NoFolderMeansAFailedTestAndNothingTouched) {
    const TempDir root(false);
    write_text_file(root.file("a_file"), "stays");
    const std::string cases[] = {root.file("missing"), root.file("a_file")};
    const std::string before = current_directory();
    for (const std::string& tmpdir_value : cases) {
        SCOPED_TRACE(tmpdir_value);
        const ScopedTmpdir tmpdir(tmpdir_value);
        for (const bool enter : {true, false}) {
            try {
                // Never deleted: a folder it fell back on is not to be removed.
                const TempDir* dir = new TempDir(enter);
                ADD_FAILURE() << "gave " << dir->path();
                if (chdir(before.c_str()) != 0) ADD_FAILURE() << "cannot return to " << before;
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(tmpdir_value), std::string::npos) << e.what();
            }
            EXPECT_EQ(current_directory(), before);
        }
    }
    EXPECT_EQ(read_text_file(root.file("a_file")), "stays");
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), {}), 1);
}

TEST(TempDir, WithoutTmpdirTheFolderIsInTmp) {
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        const ScopedTmpdir tmpdir(value);
        std::string made;
        {
            const TempDir dir(false);
            made = dir.path();
            EXPECT_EQ(fs::path(made).parent_path(), fs::path("/tmp"));
            EXPECT_TRUE(fs::is_directory(made));
        }
        EXPECT_FALSE(fs::exists(made));
    }
}

}  // namespace
