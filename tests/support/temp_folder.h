// Temporary folders for the tests and the fuzz targets. Each one is made fresh under $TMPDIR (or
// /tmp when it is unset or empty) and removed, with all it holds, by its maker alone: nothing
// here ever falls back to an existing path, and nothing removes a path it did not make.
// Header-only, so that every test binary and fuzz target can use it without a library.
#pragma once
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

// The folder temporary folders are made in: $TMPDIR, or /tmp.
inline std::string temp_root() {
    const char* root = std::getenv("TMPDIR");
    return root != nullptr && root[0] != '\0' ? root : "/tmp";
}

// Makes the fresh folder "<temp_root()>/<prefix>-XXXXXX" (mkdtemp's unique suffix, mode 0700).
// Returns its absolute path, or "" with the reason in *why when it cannot be made.
inline std::string make_temp_folder(const std::string& prefix, std::string* why) {
    std::string name;
    for (char c : prefix) name += c == '/' ? '_' : c;  // a test's name may hold a slash
    if (name.size() > 120) name.resize(120);
    const std::string wanted = temp_root() + "/" + name + "-XXXXXX";
    std::string pattern = wanted;
    if (mkdtemp(pattern.data()) == nullptr) {
        *why = "cannot create a temporary folder " + wanted + ": " + std::strerror(errno);
        return "";
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(pattern, error);
    return error ? pattern : absolute.string();
}

// Removes a folder that make_temp_folder made, with everything in it; symbolic links inside are
// removed, not followed. Does nothing for "". Returns false with the reason in *why when
// something could not be removed.
inline bool remove_temp_folder(const std::string& path, std::string* why) {
    if (path.empty()) return true;
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) {
        *why = "cannot remove the temporary folder " + path + ": " + error.message();
        return false;
    }
    return true;
}
