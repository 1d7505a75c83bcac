// A fuzz target that writes files works in a directory of its own under $TMPDIR (or /tmp), which
// is removed when the fuzzer exits normally.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline void enter_scratch_directory(const char* prefix) {
    static std::string path;
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(path.data()) == nullptr || chdir(path.c_str()) != 0) std::abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    });
}
