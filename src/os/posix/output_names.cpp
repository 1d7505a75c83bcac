#include "os/output_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/data_folder.h"
#include "platform/files.h"

namespace {

// The links a name may go through before it is taken to go round, as the kernel counts them.
constexpr int kMostLinks = 40;
// What the show's own files are given by.
constexpr const char* kShowsPrefix = "the show's ";
// How deep the show's DATA folder is looked through.
constexpr int kDataDepth = 4;

// The folder part of `path` ("" for none) and the rest.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string last_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a name is, to compare it with another.
struct Identity {
    bool exists;
    dev_t device;
    ino_t inode;
    std::string where;  // of a name not made yet: its folder resolved, then its last part
};

Identity identify(const std::string& path) {
    Identity id{false, 0, 0, ""};
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    char followed[4096];
    const std::string name =
        output_follow_links(path.c_str(), followed, sizeof followed) ? followed : path;
    const std::string folder = folder_of(name);
    char real[PATH_MAX];
    if (realpath(folder.empty() ? "." : folder.c_str(), real) != nullptr) {
        id.where = std::string(real) + "/" + last_part(name);
    } else {
        char here[4096];
        id.where = name[0] == '/' || getcwd(here, sizeof here) == nullptr
                       ? name
                       : std::string(here) + "/" + name;
    }
    return id;
}

bool same(const Identity& a, const Identity& b) {
    if (a.exists != b.exists) return false;
    if (a.exists) return a.device == b.device && a.inode == b.inode;
    return a.where == b.where;
}

void add_files_below(const std::string& folder, const std::string& shown, int depth,
                     std::vector<NamedFile>* names) {
    DIR* d = opendir(folder.c_str());
    if (d == nullptr) return;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode)) names->push_back({"the show's file", shown + "/" + name});
        if (S_ISDIR(st.st_mode) && depth > 0)
            add_files_below(path, shown + "/" + name, depth - 1, names);
    }
    closedir(d);
}

}  // namespace

OutputKind output_kind(const char* path, char* error, std::size_t error_size) {
    struct stat st;
    if (stat(path, &st) != 0 || S_ISREG(st.st_mode)) return OutputKind::file;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode))
        return OutputKind::stream;
    std::snprintf(error, error_size, "cannot write '%s': %s", path,
                  S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    return OutputKind::refused;
}

bool output_follow_links(const char* path, char* out, std::size_t size) {
    std::string name = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat st;
        if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            if (name.size() >= size) return false;
            std::memcpy(out, name.c_str(), name.size() + 1);
            return true;
        }
        char target[4096];
        const ssize_t length = readlink(name.c_str(), target, sizeof target - 1);
        if (length <= 0) return false;
        target[length] = '\0';
        name = target[0] == '/' ? std::string(target) : folder_of(name) + target;
    }
    errno = ELOOP;
    return false;
}

void add_show_files(const char* data_dir, std::vector<NamedFile>* names) {
    char data[4096];
    if (files_data_folder(data_dir, data, sizeof data))
        add_files_below(data, data, kDataDepth, names);
    char log[4096];
    if (files_map_name("Error.log", log, sizeof log)) names->push_back({"the show's log", log});
}

bool names_are_distinct(const std::vector<NamedFile>& names, char* error, std::size_t error_size) {
    std::vector<Identity> ids;
    ids.reserve(names.size());
    for (const NamedFile& n : names) ids.push_back(identify(n.path));
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            // The show's files may share an inode among themselves; only a name given meets them.
            const bool both_the_shows = names[i].what.rfind(kShowsPrefix, 0) == 0 &&
                                        names[j].what.rfind(kShowsPrefix, 0) == 0;
            if (names[i].path.empty() || names[j].path.empty() || both_the_shows ||
                !same(ids[i], ids[j]))
                continue;
            std::snprintf(error, error_size, "%s '%s' and %s '%s' are one file",
                          names[i].what.c_str(), names[i].path.c_str(), names[j].what.c_str(),
                          names[j].path.c_str());
            return false;
        }
    }
    return true;
}
