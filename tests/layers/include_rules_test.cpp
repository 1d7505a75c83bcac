// The layers of src/ and what each may include, derived from the tree: a folder of src/ is a layer
// by its name (platform, os, kit, hosts) or else part of the show's logic, so a new folder is held
// to the logic's rule without being listed anywhere.
//   logic      the show's own folders and src/platform/'s service headers; the C++ library
//   platform   service headers only (no source file), including nothing but the C++ library
//   os         itself, and the service headers it implements; its headers (src/os/*.h) expose
//              no system header, its systems (src/os/<system>/) use theirs
//   kit        anything but a host; of the headers in <>, the C++ library's and its own named
//              libraries' only (zlib, libopenmpt): what is the system's is in src/os
//   hosts/<h>  anything but another host
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(THREE_SOURCE_DIR) / "src";

// The layer of a path relative to src/: "platform", "os", "os/<system>", "kit", "hosts/<host>",
// or "logic".
std::string layer_of(const fs::path& relative) {
    auto part = relative.begin();
    if (part == relative.end()) return "logic";
    const std::string first = part->string();
    const bool has_more = std::next(part) != relative.end();
    const std::string second = has_more ? std::next(part)->string() : "";
    const bool second_is_folder = has_more && std::next(part, 2) != relative.end();
    if (first == "platform" || first == "kit") return first;
    if (first == "os") return second_is_folder ? "os/" + second : "os";
    if (first == "hosts") return "hosts/" + second;
    // A file straight under src/ (none today) or a generated header found nowhere in src/.
    if (!has_more) return "none";
    return "logic";
}

bool is_cpp_library_header(const std::string& name) {
    // The C++ library's headers have neither an extension nor a folder.
    return name.find_first_of("./") == std::string::npos;
}

// The libraries the kit is built on, by their headers.
bool is_kit_library_header(const std::string& name) {
    return name == "zlib.h" || name.rfind("libopenmpt/", 0) == 0;
}

// Whether `file` (relative to src/) may include `name`, quoted or (angle) in <>.
bool allowed(const fs::path& file, const std::string& name, bool angle) {
    const std::string from = layer_of(file);
    if (angle) {
        if (is_cpp_library_header(name)) return true;
        // A system's own files use its headers; the kit its two libraries'; the hosts their
        // libraries' and the system's.
        if (from == "kit") return is_kit_library_header(name);
        return from.rfind("os/", 0) == 0 || from.rfind("hosts/", 0) == 0;
    }
    // As the compiler looks: beside the including file first, then from src/.
    fs::path target = (kSourceRoot / file.parent_path() / name).lexically_normal();
    if (!fs::exists(target)) target = (kSourceRoot / name).lexically_normal();
    const fs::path relative = target.lexically_relative(kSourceRoot);
    if (relative.empty() || *relative.begin() == "..") return false;  // outside src/
    const std::string to = layer_of(relative);
    if (from == "logic") return to == "logic" || to == "platform";
    if (from == "platform") return to == "platform";
    if (from == "os" || from.rfind("os/", 0) == 0)
        return to == "os" || to.rfind("os/", 0) == 0 || to == "platform";
    if (from == "kit") return to.rfind("hosts/", 0) != 0;
    if (from.rfind("hosts/", 0) == 0) return to.rfind("hosts/", 0) != 0 || to == from;
    return false;
}

// The include lines of `text`, the file `file` (relative to src/), that break the rules.
std::vector<std::string> forbidden_includes(const fs::path& file, const std::string& text) {
    static const std::regex include_line(R"(^\s*#\s*include\s*([<"])([^>"]*)[>"])");
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, include_line)) continue;
        if (!allowed(file, match[2], match[1] == "<"))
            found.push_back(file.generic_string() + ": " + line);
    }
    return found;
}

TEST(IncludeRules, EachLayerIncludesOnlyWhatItMay) {
    struct Case {
        const char* file;
        const char* line;
        bool allowed;
    };
    const Case cases[] = {
        // The show's logic: itself, the service headers, the C++ library.
        {"driver/demo.cpp", "#include \"platform/console.h\"", true},
        {"music/music.cpp", "#include \"platform/music_player.h\"", true},
        {"driver/demo.cpp", "#include \"input/keyboard.h\"", true},
        {"driver/demo.cpp", "#include <cstdio>", true},
        {"driver/demo.cpp", "// #include \"hosts/window/sdl_host.h\" is not an include", true},
        {"graphics/video.cpp", "#include \"kit/display/vbe_modes.h\"", false},
        {"driver/demo.cpp", "#include \"os/console_mute.h\"", false},
        {"driver/demo.cpp", "  #  include \"kit/host/host.h\"", false},
        {"driver/demo.cpp", "#include \"../hosts/window/sdl_host.h\"", false},
        {"driver/demo.cpp", "#include \"platform/../hosts/null/null_host.h\"", false},
        {"input/mouse.cpp", "#include \"kit/host/host.h\" // the mouse", false},
        {"driver/demo.cpp", "#include \"SDL.h\"", false},
        {"driver/demo.cpp", "#include <SDL2/SDL.h>", false},
        {"driver/demo.cpp", "#include <unistd.h>", false},
        {"driver/demo.cpp", "#include <emscripten.h>", false},
        {"driver/demo.cpp", "#include \"three_version.h\"", false},
        // A folder nobody listed is the show's logic and held to its rule.
        {"newpart/thing.cpp", "#include \"hosts/window/sdl_host.h\"", false},
        {"newpart/thing.cpp", "#include \"kit/keys/pc_keys.h\"", false},
        {"newpart/thing.cpp", "#include <unistd.h>", false},
        {"newpart/thing.cpp", "#include \"driver/demo.h\"", true},
        // The service headers: one another and the C++ library.
        {"platform/files.h", "#include <cstdio>", true},
        {"platform/files.h", "#include \"platform/clock.h\"", true},
        {"platform/files.h", "#include \"driver/demo.h\"", false},
        {"platform/files.h", "#include \"os/atomic_write.h\"", false},
        {"platform/files.h", "#include <sys/types.h>", false},
        // The system's services: themselves and the services they implement, never the show, the
        // kit or a host; their headers no system header.
        {"os/posix/files.cpp", "#include \"platform/files.h\"", true},
        {"os/posix/files.cpp", "#include \"os/data_folder.h\"", true},
        {"os/posix/files.cpp", "#include <dirent.h>", true},
        {"os/posix/files.cpp", "#include \"kit/host/whole_file.h\"", false},
        {"os/posix/files.cpp", "#include \"driver/demo.h\"", false},
        {"os/posix/files.cpp", "#include \"hosts/capture/capture.h\"", false},
        {"os/posix/files.cpp", "#include \"three_version.h\"", false},
        {"os/stop_signals.h", "#include <signal.h>", false},
        {"os/stop_signals.h", "#include <cstddef>", true},
        // The kit: anything but a host.
        {"kit/player/player.cpp", "#include \"driver/demo.h\"", true},
        {"kit/player/player.cpp", "#include \"os/console_mute.h\"", true},
        {"kit/openmpt/music_core.cpp", "#include <libopenmpt/libopenmpt.h>", true},
        {"kit/png/png_writer.cpp", "#include <zlib.h>", true},
        {"kit/png/screenshot_file.cpp", "#include <unistd.h>", false},
        {"kit/keys/key_script_file.cpp", "#include <sys/stat.h>", false},
        {"kit/openmpt/music_core.cpp", "#include <pthread.h>", false},
        {"kit/player/player.cpp", "#include <SDL.h>", false},
        {"kit/player/player.cpp", "#include <emscripten.h>", false},
        {"os/win32/files.cpp", "#include <windows.h>", true},
        {"kit/player/player.cpp", "#include \"hosts/window/sdl_host.h\"", false},
        {"kit/player/player.cpp", "#include \"hosts/null/null_host.h\"", false},
        // A host: anything but another host.
        {"hosts/window/sdl_main.cpp", "#include \"hosts/window/sdl_host.h\"", true},
        {"hosts/window/sdl_main.cpp", "#include \"kit/player/player.h\"", true},
        {"hosts/window/sdl_main.cpp", "#include <SDL.h>", true},
        {"hosts/window/sdl_main.cpp", "#include \"three_version.h\"", true},
        {"hosts/window/sdl_main.cpp", "#include \"hosts/capture/capture.h\"", false},
        {"hosts/newhost/main.cpp", "#include \"hosts/null/null_host.h\"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(forbidden_includes(c.file, c.line).empty(), c.allowed)
            << c.file << ": " << c.line;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(IncludeRules, EveryFileOfTheTreeKeepsThem) {
    std::vector<std::string> found;
    std::vector<std::string> layers_seen;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSourceRoot)) {
        const fs::path path = entry.path();
        if (!entry.is_regular_file()) continue;
        const fs::path file = path.lexically_relative(kSourceRoot);
        const std::string layer = layer_of(file);
        if (layer == "platform" && path.extension() != ".h")
            found.push_back(file.generic_string() + ": not a service header");
        if (path.extension() != ".cpp" && path.extension() != ".h") continue;
        if (std::find(layers_seen.begin(), layers_seen.end(), layer) == layers_seen.end())
            layers_seen.push_back(layer);
        for (const std::string& line : forbidden_includes(file, read_text(path)))
            found.push_back(line);
    }
    // The scan reached every layer.
    for (const char* layer :
         {"logic", "platform", "os", "os/posix", "os/win32", "kit", "hosts/null"})
        EXPECT_NE(std::find(layers_seen.begin(), layers_seen.end(), layer), layers_seen.end())
            << layer;
    std::string list;
    for (const std::string& line : found) list += "\n  " + line;
    EXPECT_TRUE(found.empty()) << "files that break the layers' rules:" << list;
}

// Each system implements every header of src/os: a file of its folder includes it (a system
// that left one out would fail to link only when built for that system).
TEST(IncludeRules, EverySystemImplementsEveryOsHeader) {
    std::vector<std::string> systems, headers;
    for (const fs::directory_entry& entry : fs::directory_iterator(kSourceRoot / "os")) {
        if (entry.is_directory()) systems.push_back(entry.path().filename().string());
        if (entry.is_regular_file() && entry.path().extension() == ".h")
            headers.push_back("os/" + entry.path().filename().string());
    }
    EXPECT_GE(systems.size(), 2u);
    for (const std::string& system : systems) {
        std::string included;
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(kSourceRoot / "os" / system))
            if (entry.is_regular_file()) included += read_text(entry.path());
        for (const std::string& header : headers)
            EXPECT_NE(included.find("#include \"" + header + "\""), std::string::npos)
                << system << " leaves out " << header;
    }
}

}  // namespace
