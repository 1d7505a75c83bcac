// A small file system of its own (a tmpfs) mounted on a new folder inside a test's folder, to
// fill up: a full disk. Only root with the right to mount can make one; `made()` says whether it
// was. Unmounted when the object goes, before the test's folder is removed.
#pragma once
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class SmallDisk {
public:
    SmallDisk(const std::string& folder, std::size_t kib) : folder_(folder) {
        std::error_code error;
        if (geteuid() != 0 || !std::filesystem::create_directory(folder_, error)) return;
        const std::string size = "size=" + std::to_string(kib) + "k";
        mounted_ =
            mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount(folder_.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool made() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};
