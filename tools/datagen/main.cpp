// datagen OUTDIR: writes the show's pictures and music into OUTDIR.
#include <cstdio>

#include "datagen.hpp"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: datagen OUTDIR\n");
        return 2;
    }
    const std::string problem = datagen::write_output(argv[1], datagen::generate_all());
    if (!problem.empty()) {
        std::fprintf(stderr, "datagen: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
