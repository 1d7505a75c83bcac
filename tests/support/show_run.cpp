#include "support/show_run.h"

#include <cstdio>
#include <filesystem>

#include "support/temp_dir.h"

ShowRun run_show(const std::string& script, const std::vector<uint32_t>& keep_frames) {
    ShowRun run{false, {}, {}, {}};
    TempDir dir;
    std::filesystem::create_directory_symlink(THREE_DATA_DIR, "DATA");
    write_text_file("keys.txt", script);
    // Built by appending: g++ 12 warns falsely about "text" + string at -O3.
    std::string command = "'";
    command += THREE_SHOW_PROBE_PATH;
    command += "' keys.txt";
    for (uint32_t frame : keep_frames) {
        command += ' ';
        command += std::to_string(frame);
    }
    command += " 2>/dev/null </dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    PresentRecord r;
    while (std::fread(&r, sizeof r, 1, pipe) == 1) {
        run.presents.push_back(r);
        if (r.has_pixels) {
            std::vector<uint8_t> frame(320 * 240 * 3);
            if (std::fread(frame.data(), 1, frame.size(), pipe) != frame.size()) break;
            run.frames.push_back(std::move(frame));
        }
    }
    run.ok = pclose(pipe) == 0;
    run.log = read_text_file("Error.log");
    return run;
}

int64_t rand_calls_between(uint32_t a, uint32_t b, int64_t limit) {
    uint32_t state = a;
    for (int64_t n = 0; n <= limit; ++n) {
        if (state == b) return n;
        state = state * 1103515245u + 12345u;
    }
    return -1;
}
