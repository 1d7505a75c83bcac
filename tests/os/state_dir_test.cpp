#include "os/state_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// Points HOME and XDG_STATE_HOME where a case wants them and puts both back afterwards.
class StateFolder : public ::testing::Test {
protected:
    void SetUp() override {
        saved_home_ = saved("HOME");
        saved_state_ = saved("XDG_STATE_HOME");
        old_mask_ = umask(022);
    }
    void TearDown() override {
        restore("HOME", saved_home_);
        restore("XDG_STATE_HOME", saved_state_);
        umask(old_mask_);
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    static std::optional<std::string> saved(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        set(name, value);
    }
    std::optional<std::string> saved_home_, saved_state_;
    mode_t old_mask_ = 022;
};

mode_t mode_of(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::string current_folder() {
    return std::filesystem::current_path().string();
}

TEST_F(StateFolder, FindsMakesAndEntersTheFolder) {
    struct Case {
        const char* label;
        std::optional<std::string> state;  // XDG_STATE_HOME; "@" stands for the temp folder
        const char* entered;               // relative to the temp folder
        std::vector<const char*> made;     // the folders the call had to make
    };
    const Case cases[] = {
        {"XDG_STATE_HOME wins",
         "@/xdg/state",
         "xdg/state/three",
         {"xdg", "xdg/state", "xdg/state/three"}},
        {"trailing and doubled slashes",
         "@/xdg//state/",
         "xdg/state/three",
         {"xdg", "xdg/state", "xdg/state/three"}},
        {"unset: HOME's .local/state",
         std::nullopt,
         "home/.local/state/three",
         {"home/.local", "home/.local/state", "home/.local/state/three"}},
        {"empty: ignored",
         "",
         "home/.local/state/three",
         {"home/.local", "home/.local/state", "home/.local/state/three"}},
        {"relative: ignored",
         "xdg/state",
         "home/.local/state/three",
         {"home/.local", "home/.local/state", "home/.local/state/three"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::filesystem::create_directory("home");
        chmod("home", 0755);
        set("HOME", dir.path() + "/home");
        std::optional<std::string> state = c.state;
        if (state && !state->empty() && (*state)[0] == '@') state = dir.path() + state->substr(1);
        set("XDG_STATE_HOME", state);

        umask(0277);  // the folders made must still be exactly 0700
        char error[256] = "untouched";
        const bool ok = use_state_folder(error, sizeof error);
        umask(022);
        ASSERT_TRUE(ok) << c.label << ": " << error;
        EXPECT_STREQ(error, "") << c.label;
        EXPECT_EQ(current_folder(), dir.path() + "/" + c.entered) << c.label;
        for (const char* made : c.made)
            EXPECT_EQ(mode_of(dir.path() + "/" + made), 0700u) << c.label << ": " << made;
        EXPECT_EQ(mode_of(dir.path() + "/home"), 0755u) << c.label;
    }
}

TEST_F(StateFolder, ExistingFoldersAndLinksAreUsedAsTheyAre) {
    TempDir dir;
    std::filesystem::create_directories("real/three");
    chmod("real", 0750);
    chmod("real/three", 0755);
    std::filesystem::create_directory_symlink(dir.path() + "/real", "linked");
    set("XDG_STATE_HOME", dir.path() + "/linked");
    char error[256];
    ASSERT_TRUE(use_state_folder(error, sizeof error)) << error;
    EXPECT_EQ(std::filesystem::canonical(current_folder()), dir.path() + "/real/three");
    EXPECT_EQ(mode_of(dir.path() + "/real"), 0750u);
    EXPECT_EQ(mode_of(dir.path() + "/real/three"), 0755u);
}

TEST_F(StateFolder, RefusesWithOneLineAndStaysPut) {
    struct Case {
        const char* label;
        const char* home;   // HOME, "" for unset; "@" is replaced by the temp folder
        const char* state;  // XDG_STATE_HOME, likewise
        const char* reason;
    };
    const Case cases[] = {
        {"no HOME", "", "", "no state folder: HOME is not set to an absolute path"},
        {"relative HOME", "home", "", "no state folder: HOME is not set to an absolute path"},
        {"a file in the way", "@/home", "", "cannot create @/home/.local: Not a directory"},
        {"the folder itself is a file", "@/home", "@/blocked",
         "cannot create @/blocked/three: Not a directory"},
        {"a file further up", "@/home", "@/file/state", "cannot create @/file: Not a directory"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::filesystem::create_directory("home");
        write_text_file("home/.local", "not a folder");
        std::filesystem::create_directory("blocked");
        write_text_file("blocked/three", "not a folder");
        write_text_file("file", "not a folder");
        auto fill = [&](const char* value) -> std::optional<std::string> {
            if (value[0] == '\0') return std::nullopt;
            std::string out = value;
            if (out[0] == '@') out = dir.path() + out.substr(1);
            return out;
        };
        set("HOME", fill(c.home));
        set("XDG_STATE_HOME", fill(c.state));
        std::string reason = c.reason;
        for (std::size_t at; (at = reason.find('@')) != std::string::npos;)
            reason.replace(at, 1, dir.path());

        char error[512];
        EXPECT_FALSE(use_state_folder(error, sizeof error)) << c.label;
        EXPECT_EQ(std::string(error), reason) << c.label;
        EXPECT_EQ(current_folder(), dir.path()) << c.label;
    }
}

TEST_F(StateFolder, ReasonIsCutToTheBuffer) {
    TempDir dir;
    write_text_file("file", "x");
    set("XDG_STATE_HOME", dir.path() + "/file");
    char error[12];
    std::memset(error, 'x', sizeof error);
    EXPECT_FALSE(use_state_folder(error, sizeof error));
    EXPECT_EQ(std::string(error), "cannot crea");
}

}  // namespace
