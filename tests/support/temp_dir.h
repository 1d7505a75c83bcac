// A temporary folder for one test, and the file helpers the tests share. The folder is made
// fresh by make_temp_folder (temp_folder.h), named after the running test, and removed with all
// it holds when the object goes. A folder that cannot be made fails the test and stops it, by an
// exception that gtest reports, before the test writes anything anywhere.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_folder.h"

class TempDir {
public:
    // Makes the folder; with `enter` it is the current directory for the object's life.
    explicit TempDir(bool enter = true) {
        std::string why;
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name =
            test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "test";
        if (enter) {
            char here[4096];
            if (getcwd(here, sizeof here) == nullptr) fail("cannot tell the current directory");
            previous_ = here;
        }
        path_ = make_temp_folder("three-" + name, &why);
        if (path_.empty()) fail(why);
        if (enter && chdir(path_.c_str()) != 0) {
            remove_temp_folder(path_, &why);
            fail("cannot enter " + path_);
        }
    }
    ~TempDir() {
        if (!previous_.empty() && chdir(previous_.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << previous_;
        std::string why;
        if (!remove_temp_folder(path_, &why)) ADD_FAILURE() << why;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of `name` inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    // gtest reports the exception as the test's failure, with the reason.
    [[noreturn]] static void fail(const std::string& why) { throw std::runtime_error(why); }

    std::string path_;
    std::string previous_;
};

// Whole contents of a file ("" when it cannot be read).
inline std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_text_file(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

// Whole contents of a file as bytes (none when it cannot be read).
inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}
