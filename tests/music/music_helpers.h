// Helpers the music tests share: a scratch directory to run in, and a look at mixed audio.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace music_test {

// A fresh directory under the system's temporary directory, made the current directory for the
// object's life (the kit names its files relative to it) and removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string name = (std::filesystem::temp_directory_path() / "music_test.XXXXXX").string();
        if (mkdtemp(name.data()) != nullptr) path_ = name;
        previous_ = std::filesystem::current_path();
        if (!path_.empty()) std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::filesystem::path previous_;
};

// Index of the first stereo frame with a sample that is not 0 from `from` on, or -1.
inline int64_t first_sound(const std::vector<int16_t>& samples, int64_t from = 0) {
    for (int64_t i = from * 2; i < static_cast<int64_t>(samples.size()); ++i)
        if (samples[i] != 0) return i / 2;
    return -1;
}

// Index of the last stereo frame with a sample that is not 0, or -1.
inline int64_t last_sound(const std::vector<int16_t>& samples) {
    for (int64_t i = static_cast<int64_t>(samples.size()) - 1; i >= 0; --i)
        if (samples[i] != 0) return i / 2;
    return -1;
}

}  // namespace music_test
