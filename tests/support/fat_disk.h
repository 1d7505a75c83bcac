// A small FAT file system of its own, made in an image file inside a test's folder and mounted
// through FUSE (fusefat) on a new folder there: a disk whose names ignore case, as Windows' do,
// and that has no hard links. Its clusters are large (8 KiB): fusefat cannot grow a folder beyond
// one, and a capture's PNG folder holds a few hundred names. Needs root, /dev/fuse, mkfs.vfat and
// fusefat; `made()` says whether it was made. Unmounted when the object goes, before the test's
// folder is removed.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class FatDisk {
public:
    FatDisk(const std::string& folder, const std::string& image) : folder_(folder) {
        std::error_code error;
        if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0 ||
            std::system("PATH=\"$PATH:/usr/sbin:/sbin\"; command -v mkfs.vfat >/dev/null && "
                        "command -v fusefat >/dev/null") != 0 ||
            !std::filesystem::create_directory(folder_, error))
            return;
        const std::string make = "PATH=\"$PATH:/usr/sbin:/sbin\"; truncate -s 32M '" + image +
                                 "' && mkfs.vfat -F 16 -s 16 '" + image +
                                 "' >/dev/null && fusefat -o rw+ '" + image + "' '" + folder_ +
                                 "' >/dev/null 2>&1";
        mounted_ = std::system(make.c_str()) == 0;
    }
    ~FatDisk() {
        if (mounted_) std::system(("fusermount -u '" + folder_ + "'").c_str());
    }
    FatDisk(const FatDisk&) = delete;
    FatDisk& operator=(const FatDisk&) = delete;

    bool made() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
};
