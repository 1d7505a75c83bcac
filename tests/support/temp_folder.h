// Temporary folders for the tests and the fuzz targets. Each one is made fresh under $TMPDIR (or
// /tmp when it is unset or empty) and removed, with all it holds, by its maker alone: nothing
// here ever falls back to an existing path, and nothing removes a path it did not make.
// Header-only, so that every test binary and fuzz target can use it without a library.
#pragma once
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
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
    // A new folder of a random name, private to its owner, with the C++ library alone (the C
    // library of every system the tests run on has no mkdtemp).
    static std::mt19937_64 random{std::random_device{}()};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string pattern;
    for (int attempt = 0;; ++attempt) {
        pattern = wanted;
        for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i)
            pattern[i] = kLetters[random() % 36];
        std::error_code made;
        if (std::filesystem::create_directory(pattern, made)) break;
        if (made || attempt == 100) {
            *why = "cannot create a temporary folder " + wanted + ": " +
                   (made ? made.message() : std::string("every name is taken"));
            return "";
        }
    }
    std::error_code private_error;
    std::filesystem::permissions(pattern, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, private_error);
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
