// The layers of src/ and what each may include, derived from the tree: a folder of src/ is a layer
// by its name (platform, os, kit, hosts) or else part of the show's logic, so a new folder is held
// to the logic's rule without being listed anywhere.
//   logic      the show's own folders and src/platform/'s service headers; the C++ library
//   platform   service headers only (no source file), including nothing but the C++ library
//   os         itself, and the service headers it implements; its headers (src/os/*.h) expose
//              no system header, its systems (src/os/<system>/) use theirs
//   os/shared  what every system builds (src/os/shared/): as the os headers, no system header and
//              no system's file; only the systems and itself include it
//   kit        anything but a host; of the headers in <>, the C++ library's and its own named
//              libraries' only (zlib, libopenmpt): what is the system's is in src/os
//   hosts/<h>  anything but another host
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(THREE_SOURCE_DIR) / "src";

// The folder of src/os that every system builds, which is no system.
const std::string kOsShared = "os/shared";

// The layer of a path relative to src/: "platform", "os", "os/shared", "os/<system>", "kit",
// "hosts/<host>", or "logic".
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

bool is_system(const std::string& layer) {
    return layer.rfind("os/", 0) == 0 && layer != kOsShared;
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
        return is_system(from) || from.rfind("hosts/", 0) == 0;
    }
    // As the compiler looks: beside the including file first, then from src/.
    fs::path target = (kSourceRoot / file.parent_path() / name).lexically_normal();
    if (!fs::exists(target)) target = (kSourceRoot / name).lexically_normal();
    const fs::path relative = target.lexically_relative(kSourceRoot);
    if (relative.empty() || *relative.begin() == "..") return false;  // outside src/
    const std::string to = layer_of(relative);
    // The shared part's calls into the systems are theirs alone.
    if (to == kOsShared && from != kOsShared && !is_system(from)) return false;
    if (from == kOsShared) return to == "os" || to == kOsShared || to == "platform";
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
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // "#include <name>" or "#include "name"", with blanks anywhere before the name.
        std::istringstream words(line);
        char hash = 0;
        std::string directive;
        if (!(words >> hash) || hash != '#' || !(words >> std::ws)) continue;
        while (std::isalpha(words.peek()) != 0) directive += static_cast<char>(words.get());
        char open = 0;
        if (directive != "include" || !(words >> open) || (open != '<' && open != '"')) continue;
        std::string name;
        if (!std::getline(words, name, open == '<' ? '>' : '"') || words.eof()) continue;
        if (!allowed(file, name, open == '<')) found.push_back(file.generic_string() + ": " + line);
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
        {"os/posix/files.cpp", "#include \"os/shared/files_system.h\"", true},
        {"os/win32/atomic_write.cpp", "#include \"os/shared/atomic_write_system.h\"", true},
        // What every system builds: the os headers, itself, the service headers and the C++
        // library, never a system's header or file; only the systems and itself include it.
        {"os/shared/files.cpp", "#include \"os/shared/files_system.h\"", true},
        {"os/shared/files.cpp", "#include \"os/data_folder.h\"", true},
        {"os/shared/files.cpp", "#include \"platform/files.h\"", true},
        {"os/shared/atomic_write.cpp", "#include <atomic>", true},
        {"os/shared/files.cpp", "#include <sys/stat.h>", false},
        {"os/shared/atomic_write.cpp", "#include <windows.h>", false},
        {"os/shared/atomic_write.cpp", "#include \"os/win32/wide.h\"", false},
        {"os/shared/atomic_write.cpp", "#include \"os/posix/signal_set.h\"", false},
        {"os/shared/files.cpp", "#include \"kit/host/whole_file.h\"", false},
        {"os/shared/files.cpp", "#include \"driver/demo.h\"", false},
        {"os/atomic_write.h", "#include \"os/shared/atomic_write_system.h\"", false},
        {"kit/player/player.cpp", "#include \"os/shared/console_mute_system.h\"", false},
        {"hosts/capture/capture_main.cpp", "#include \"os/shared/atomic_write_system.h\"", false},
        {"driver/demo.cpp", "#include \"os/shared/files_system.h\"", false},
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
         {"logic", "platform", "os", "os/shared", "os/posix", "os/win32", "kit", "hosts/null"})
        EXPECT_NE(std::find(layers_seen.begin(), layers_seen.end(), layer), layers_seen.end())
            << layer;
    std::string list;
    for (const std::string& line : found) list += "\n  " + line;
    EXPECT_TRUE(found.empty()) << "files that break the layers' rules:" << list;
}

// Each system implements every header of src/os, in its own folder or through the shared part
// (a system that left one out would fail to link only when built for that system), and gives the
// shared part every call it asks for: its folder includes each header of src/os/shared.
TEST(IncludeRules, EverySystemImplementsEveryOsHeader) {
    auto includes_of = [](const fs::path& folder) {
        std::string included;
        if (fs::is_directory(folder))
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
                if (entry.is_regular_file()) included += read_text(entry.path());
        return included;
    };
    auto headers_of = [](const fs::path& folder, const std::string& prefix) {
        std::vector<std::string> headers;
        if (fs::is_directory(folder))
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file() && entry.path().extension() == ".h")
                    headers.push_back(prefix + entry.path().filename().string());
        return headers;
    };
    std::vector<std::string> systems;
    for (const fs::directory_entry& entry : fs::directory_iterator(kSourceRoot / "os")) {
        const std::string layer = "os/" + entry.path().filename().string();
        if (entry.is_directory() && is_system(layer))
            systems.push_back(entry.path().filename().string());
    }
    EXPECT_GE(systems.size(), 2u);
    const std::vector<std::string> headers = headers_of(kSourceRoot / "os", "os/");
    const std::vector<std::string> calls = headers_of(kSourceRoot / kOsShared, kOsShared + "/");
    const std::string shared = includes_of(kSourceRoot / kOsShared);
    auto has = [](const std::string& text, const std::string& header) {
        return text.find("#include \"" + header + "\"") != std::string::npos;
    };
    for (const std::string& system : systems) {
        const std::string included = includes_of(kSourceRoot / "os" / system);
        for (const std::string& header : headers)
            EXPECT_TRUE(has(included, header) || has(shared, header))
                << system << " leaves out " << header;
        for (const std::string& header : calls)
            EXPECT_TRUE(has(included, header)) << system << " gives none of " << header;
    }
}

}  // namespace
