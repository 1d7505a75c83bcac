// Runs a test inside a fresh temporary directory and returns to the old one afterwards.
#pragma once
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

// Whole contents of a file ("" when it cannot be read).
std::string read_text_file(const std::string& path);
void write_text_file(const std::string& path, const std::string& contents);
