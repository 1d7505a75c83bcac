// datagen OUTDIR: writes the show's pictures and music into OUTDIR.
#include <cstdio>
#include <exception>

#include "datagen.hpp"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: datagen OUTDIR\n");
        return 2;
    }
    std::vector<datagen::OutputFile> files;
    try {
        files = datagen::generate_all();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "datagen: cannot build the data: %s\n", e.what());
        return 1;
    }
    const std::string problem = datagen::write_output(argv[1], files);
    if (!problem.empty()) {
        std::fprintf(stderr, "datagen: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
