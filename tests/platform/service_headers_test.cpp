// The show's logic reaches the world only through the service headers: none of its files includes
// a host's file, a piece the hosts share, or a system header beyond the C++ library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(THREE_SOURCE_DIR) / "src";

constexpr const char* kLogicFolders[] = {"driver", "diagnostics", "input", "graphics",
                                         "images", "effects",     "text",  "music"};

constexpr const char* kServiceHeaders[] = {
    "platform/clock.h",        "platform/console.h",         "platform/display.h",
    "platform/files.h",        "platform/keyboard_source.h", "platform/mouse_driver.h",
    "platform/music_player.h",
};

bool allowed_quoted(const fs::path& file, const std::string& name) {
    // As the compiler looks: beside the including file first, then from src/.
    fs::path target = (kSourceRoot / file.parent_path() / name).lexically_normal();
    if (!fs::exists(target)) target = (kSourceRoot / name).lexically_normal();
    const fs::path relative = target.lexically_relative(kSourceRoot);
    const std::string first = relative.empty() ? "" : relative.begin()->string();
    for (const char* folder : kLogicFolders)
        if (first == folder) return true;
    for (const char* header : kServiceHeaders)
        if (relative.generic_string() == header) return true;
    return false;
}

// The include lines of `text`, the file `file` (relative to src/), that break the rule.
std::vector<std::string> forbidden_includes(const fs::path& file, const std::string& text) {
    static const std::regex include_line(R"(^\s*#\s*include\s*([<"])([^>"]*)[>"])");
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, include_line)) continue;
        const std::string name = match[2];
        // The C++ library's headers have neither an extension nor a folder.
        const bool allowed = match[1] == "<" ? name.find_first_of("./") == std::string::npos
                                             : allowed_quoted(file, name);
        if (!allowed) found.push_back(file.generic_string() + ": " + line);
    }
    return found;
}

TEST(ServiceHeaders, TheCheckTellsServiceHeadersFromEverythingElse) {
    struct Case {
        const char* file;
        const char* line;
        bool allowed;
    };
    const Case cases[] = {
        {"driver/demo.cpp", "#include \"platform/console.h\"", true},
        {"music/music.cpp", "#include \"platform/music_player.h\"", true},
        {"driver/demo.cpp", "#include \"input/keyboard.h\"", true},
        {"driver/demo.cpp", "#include <cstdio>", true},
        {"driver/demo.cpp", "// #include \"platform/sdl/sdl_host.h\" is not an include", true},
        {"graphics/video.cpp", "#include \"platform/shared/display/vbe_modes.h\"", false},
        {"driver/demo.cpp", "#include \"platform/posix/console_mute.h\"", false},
        {"driver/demo.cpp", "  #  include \"platform/shared/host/host.h\"", false},
        {"driver/demo.cpp", "#include \"../platform/sdl/sdl_host.h\"", false},
        {"driver/demo.cpp", "#include \"platform/../platform/null/null_host.h\"", false},
        {"input/mouse.cpp", "#include \"platform/shared/host/host.h\" // the mouse", false},
        {"driver/demo.cpp", "#include \"SDL.h\"", false},
        {"driver/demo.cpp", "#include <SDL2/SDL.h>", false},
        {"driver/demo.cpp", "#include <unistd.h>", false},
        {"driver/demo.cpp", "#include <emscripten.h>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(forbidden_includes(c.file, c.line).empty(), c.allowed)
            << c.file << ": " << c.line;
}

TEST(ServiceHeaders, NoFileOfTheShowsLogicIncludesMoreThanThem) {
    std::vector<std::string> found;
    bool saw_driver = false;
    for (const char* folder : kLogicFolders) {
        ASSERT_TRUE(fs::is_directory(kSourceRoot / folder)) << folder;
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(kSourceRoot / folder)) {
            const fs::path path = entry.path();
            if (!entry.is_regular_file() ||
                (path.extension() != ".cpp" && path.extension() != ".h"))
                continue;
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            const fs::path file = path.lexically_relative(kSourceRoot);
            saw_driver = saw_driver || file == "driver/demo.cpp";
            for (const std::string& line : forbidden_includes(file, text.str()))
                found.push_back(line);
        }
    }
    EXPECT_TRUE(saw_driver) << "the scan did not reach the show's sources";
    std::string list;
    for (const std::string& line : found) list += "\n  " + line;
    EXPECT_TRUE(found.empty()) << "includes past the service headers:" << list;
}

}  // namespace
