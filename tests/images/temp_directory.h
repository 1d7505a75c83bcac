// A fresh directory to run a test in: created under /tmp with DATA/PIC and DATA/SCREEN, made the
// current directory for the test's lifetime, then removed and the old directory restored.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TempDirectory {
public:
    TempDirectory() {
        old_directory_ = std::filesystem::current_path();
        char pattern[] = "/tmp/pictures_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) {
            ADD_FAILURE() << "cannot create a temporary directory";
            return;
        }
        path_ = made;
        std::filesystem::create_directories(path_ / "DATA" / "PIC");
        std::filesystem::create_directories(path_ / "DATA" / "SCREEN");
        std::filesystem::current_path(path_);
    }
    ~TempDirectory() {
        std::filesystem::current_path(old_directory_);
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

private:
    std::filesystem::path old_directory_;
    std::filesystem::path path_;
};

// Writes bytes to a path relative to the current directory.
inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}
