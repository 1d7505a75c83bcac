// The benchmarks' folder: made in the system's temporary directory on first use, with the
// generated DATA linked in, and removed with all in it when the program ends. "" when it cannot be
// made.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string bench_made_dir;

inline void remove_bench_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(bench_made_dir, ignored);
}

inline const std::string& bench_dir() {
    if (bench_made_dir.empty()) {
        std::string path = std::filesystem::temp_directory_path() / "three-bench.XXXXXX";
        if (mkdtemp(path.data()) == nullptr) return bench_made_dir;
        bench_made_dir = path;
        std::atexit(remove_bench_dir);
        std::error_code ignored;
        std::filesystem::create_directory_symlink(THREE_DATA_DIR, bench_made_dir + "/DATA",
                                                  ignored);
    }
    return bench_made_dir;
}
