#include "kit/names/output_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "os/data_folder.h"
#include "os/file_identity.h"
#include "platform/files.h"

namespace {

// What the show's own files are given by: its inputs, and its log, which it writes.
constexpr const char* kShowsFile = "the show's file";
constexpr const char* kShowsLog = "the show's log";
// How deep the show's DATA folder is looked through.
constexpr int kDataDepth = 4;
constexpr std::size_t kNameBytes = 4096;

// "--raw 'x'", or what gave standard output alone.
std::string shown(const NamedFile& n, const std::string& path) {
    return n.role == NameRole::standard_output ? n.what : n.what + " '" + path + "'";
}

bool is_the_shows_input(const NamedFile& n) {
    return n.what == kShowsFile;
}

// Letters as a file system that ignores case compares them. Only ASCII is folded: a name that
// differs elsewhere in case is taken for another one.
std::string folded(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// Where a name lands, to compare it with another.
struct Place {
    bool exists = false;
    FileIdentity identity{0, 0};
    FileType type = FileType::missing;
    // The name made whole: the real name of its deepest folder that exists, then the parts below
    // it, each part folded where its folder ignores case. Empty when it cannot be told.
    std::string where;
    bool inside_ignores_case = false;  // whether names in it, as a folder, are folded
};

// Asks each folder once whether it ignores case.
class CaseRules {
public:
    bool ignores_case(const std::string& folder) {
        const auto found = known_.find(folder);
        if (found != known_.end()) return found->second;
        const bool ignores = folder_ignores_case(folder.c_str());
        known_.emplace(folder, ignores);
        return ignores;
    }

private:
    std::map<std::string, bool> known_;
};

// The parts of `path` but empty ones and ".", and whether it starts at the root.
std::vector<std::string> parts_of(const std::string& path, bool* from_root) {
    std::vector<std::string> parts;
    *from_root = !path.empty() && file_name_separator(path[0]);
    std::string part;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || file_name_separator(path[i])) {
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count, bool from_root) {
    std::string name = from_root ? "/" : "";
    for (std::size_t i = 0; i < count; ++i) name += (i > 0 ? "/" : "") + parts[i];
    return name.empty() ? "." : name;
}

// The real name of an existing folder with its parts folded where the folder above each (its real
// name up to that part) ignores case.
std::string folded_real(const std::string& folder, CaseRules* rules) {
    char name[kNameBytes];
    if (!folder_real_path(folder.c_str(), name, sizeof name)) return "";
    const std::string real = name;
    std::string where;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= real.size(); ++i) {
        if (i < real.size() && !file_name_separator(real[i])) continue;
        if (i > start) {
            const std::string part = real.substr(start, i - start);
            const bool fold = start > 0 && rules->ignores_case(real.substr(0, start));
            where += "/" + (fold ? folded(part) : part);
        }
        start = i + 1;
    }
    return where.empty() ? "/" : where;
}

Place place_of(const NamedFile& name, CaseRules* rules) {
    Place place;
    if (name.role == NameRole::standard_output) {
        place.exists = standard_output_file(&place.identity);
        place.type = place.exists ? FileType::regular : FileType::missing;
        return place;
    }
    char followed[kNameBytes];
    const std::string path =
        file_follow_links(name.path.c_str(), followed, sizeof followed) ? followed : name.path;
    place.type = file_look(path.c_str(), &place.identity);
    place.exists = place.type != FileType::missing;
    bool from_root = false;
    const std::vector<std::string> parts = parts_of(path, &from_root);
    if (parts.empty()) {
        place.where = folded_real(path.empty() ? "." : path, rules);
    } else {
        // The deepest folder above the last part that exists; the parts below it are new.
        std::size_t known = parts.size() - 1;
        FileIdentity ignored{0, 0};
        while (known > 0 &&
               file_look(joined(parts, known, from_root).c_str(), &ignored) != FileType::folder)
            --known;
        const std::string folder = joined(parts, known, from_root);
        const std::string real = folded_real(folder, rules);
        const bool fold = rules->ignores_case(folder);
        if (!real.empty()) {
            place.where = real;
            for (std::size_t i = known; i < parts.size(); ++i)
                place.where += "/" + (fold ? folded(parts[i]) : parts[i]);
        }
        // A folder not made yet would be made on the file system of the folder above it.
        place.inside_ignores_case = fold;
    }
    if (place.type == FileType::folder) place.inside_ignores_case = rules->ignores_case(path);
    return place;
}

bool same(const Place& a, const Place& b) {
    if (a.exists && b.exists && a.identity == b.identity) return true;
    return !a.where.empty() && a.where == b.where;
}

// Whether `place` is a frame that the frame folder at `folder` writes.
bool is_frame_of(const Place& place, const Place& folder) {
    if (place.where.empty() || folder.where.empty()) return false;
    const std::string inside = folder.where + "/";
    if (place.where.compare(0, inside.size(), inside) != 0) return false;
    const std::string leaf = place.where.substr(inside.size());
    return leaf.find('/') == std::string::npos &&
           is_frame_name(folder.inside_ignores_case ? folded(leaf) : leaf);
}

struct FrameEntries {
    std::string folder;
    bool fold;
    std::vector<std::string>* paths;
};

void add_files_below(const std::string& folder, const std::string& named, int depth,
                     std::vector<NamedFile>* names) {
    struct Below {
        std::vector<std::string> entries;
    } below;
    if (!folder_each_entry(
            folder.c_str(),
            [](const char* entry, void* context) {
                static_cast<Below*>(context)->entries.push_back(entry);
            },
            &below))
        return;
    for (const std::string& entry : below.entries) {
        const std::string path = folder + "/" + entry;
        FileIdentity identity{0, 0};
        const FileType type = file_look(path.c_str(), &identity);
        if (type == FileType::regular) names->push_back({kShowsFile, named + "/" + entry});
        if (type == FileType::folder && depth > 0)
            add_files_below(path, named + "/" + entry, depth - 1, names);
    }
}

}  // namespace

OutputKind output_kind(const char* path, char* error, std::size_t error_size) {
    FileIdentity identity{0, 0};
    switch (file_look(path, &identity)) {
        case FileType::missing:
            return OutputKind::file;
        case FileType::regular:
            errno = 0;
            if (file_writable(path)) return OutputKind::file;
            std::snprintf(error, error_size, "cannot write '%s': %s", path,
                          std::strerror(errno != 0 ? errno : EACCES));
            return OutputKind::refused;
        case FileType::stream:
            return OutputKind::stream;
        case FileType::folder:
            std::snprintf(error, error_size, "cannot write '%s': %s", path, std::strerror(EISDIR));
            return OutputKind::refused;
        case FileType::other:
            break;
    }
    std::snprintf(error, error_size, "cannot write '%s': not a regular file", path);
    return OutputKind::refused;
}

bool is_frame_name(const std::string& leaf) {
    std::size_t digits = 0;
    while (6 + digits < leaf.size() && leaf[6 + digits] >= '0' && leaf[6 + digits] <= '9') ++digits;
    return leaf.compare(0, 6, "frame_") == 0 && digits >= 5 && leaf.substr(6 + digits) == ".png";
}

void add_show_files(const char* data_dir, std::vector<NamedFile>* names) {
    char data[kNameBytes];
    if (files_data_folder(data_dir, data, sizeof data))
        add_files_below(data, data, kDataDepth, names);
    char log[kNameBytes];
    if (files_map_name("Error.log", log, sizeof log)) names->push_back({kShowsLog, log});
}

void add_standard_output(const char* what, std::vector<NamedFile>* names) {
    FileIdentity identity{0, 0};
    if (standard_output_file(&identity)) names->push_back({what, "-", NameRole::standard_output});
}

bool names_are_distinct(const std::vector<NamedFile>& given, char* error, std::size_t error_size) {
    CaseRules rules;
    std::vector<NamedFile> names;
    std::vector<Place> places;
    // Where each name came from: itself, or the frame folder whose existing frame it is.
    std::vector<std::size_t> origin;
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i].path.empty()) continue;
        names.push_back(given[i]);
        places.push_back(place_of(given[i], &rules));
        origin.push_back(names.size() - 1);
    }
    // The frames a frame folder holds already are written too, through their links.
    const std::size_t count = names.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i].role != NameRole::frame_folder || places[i].type != FileType::folder) continue;
        FrameEntries found{names[i].path, places[i].inside_ignores_case, nullptr};
        std::vector<std::string> paths;
        found.paths = &paths;
        folder_each_entry(
            names[i].path.c_str(),
            [](const char* entry, void* context) {
                auto* frames = static_cast<FrameEntries*>(context);
                if (is_frame_name(frames->fold ? folded(entry) : std::string(entry)))
                    frames->paths->push_back(frames->folder + "/" + entry);
            },
            &found);
        // In name order, so that a clash between two frames is told the same way every time.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) {
            const NamedFile frame{names[i].what, path, NameRole::file};
            names.push_back(frame);
            places.push_back(place_of(frame, &rules));
            origin.push_back(i);
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            // The show's inputs may share a file among themselves: only an output meets them. Two
            // frames of one folder are two outputs: written through links to one file, the later
            // frame would replace the earlier.
            const bool two_frames = origin[i] == origin[j] && i != origin[i] && j != origin[j];
            if ((origin[i] == origin[j] && !two_frames) ||
                (is_the_shows_input(names[i]) && is_the_shows_input(names[j])))
                continue;
            const NamedFile& a = names[origin[i]];
            const NamedFile& b = names[origin[j]];
            // Frames that are hard links of one file are not one: each name is replaced by a file
            // of its own. Frames clash where their writes land on one name.
            const bool one_file =
                two_frames ? !places[i].where.empty() && places[i].where == places[j].where
                           : same(places[i], places[j]);
            if (one_file) {
                std::snprintf(error, error_size, "%s and %s are one file",
                              shown(a, names[i].path).c_str(), shown(b, names[j].path).c_str());
                return false;
            }
            const bool i_frame = a.role == NameRole::frame_folder && i == origin[i] &&
                                 is_frame_of(places[j], places[i]);
            const bool j_frame = b.role == NameRole::frame_folder && j == origin[j] &&
                                 is_frame_of(places[i], places[j]);
            if (i_frame || j_frame) {
                const NamedFile& frame = i_frame ? names[j] : names[i];
                const NamedFile& folder = i_frame ? a : b;
                std::snprintf(error, error_size, "%s is a frame that %s writes",
                              shown(names[origin[i_frame ? j : i]], frame.path).c_str(),
                              shown(folder, folder.path).c_str());
                return false;
            }
        }
    }
    return true;
}
