// The generator's whole output, as bytes in memory, and the writing of it into a directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace datagen {

struct OutputFile {
    std::string path;  // relative to the output directory, '/' separated
    std::vector<uint8_t> bytes;
};

// Every file the show reads, in a fixed order. The same bytes on every call.
std::vector<OutputFile> generate_all();

// Directories that must exist beside the files (the show's screenshot folder).
std::vector<std::string> output_directories();

// Writes the files and directories under root, creating what is missing. Each file goes to a
// temporary name first and is renamed into place, so an interrupted run never leaves a half-written
// file under the real name. Returns an empty string on success, else what went wrong.
std::string write_output(const std::filesystem::path& root, const std::vector<OutputFile>& files);

}  // namespace datagen
