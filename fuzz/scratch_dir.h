// A fuzz target that writes files works in a temporary folder of its own (temp_folder.h), made
// its current directory for the whole run and removed when the fuzzer exits normally. A folder
// that cannot be made ends the target at once.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_folder.h"

inline void enter_scratch_directory(const char* prefix) {
    static std::string path;
    std::string why;
    path = make_temp_folder(std::string("three-fuzz-") + prefix, &why);
    if (path.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    }
    if (chdir(path.c_str()) != 0) {
        remove_temp_folder(path, &why);
        std::fprintf(stderr, "cannot enter %s\n", path.c_str());
        std::abort();
    }
    std::atexit([] {
        std::string ignored;
        if (chdir("/") == 0) remove_temp_folder(path, &ignored);
    });
}
