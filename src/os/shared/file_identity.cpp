// The names rules' questions that are the same on every system: whether a folder ignores case is
// probed by looking a name up with its case turned over. The calls on names are each system's
// (os/shared/file_identity_system.h).
#include <set>
#include <string>

#include "os/file_identity.h"
#include "os/file_system.h"
#include "os/shared/file_identity_system.h"

namespace {

// `name` with the case of every ASCII letter turned over.
std::string case_turned(const std::string& name) {
    std::string turned = name;
    for (char& c : turned) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return turned;
}

}  // namespace

bool folder_ignores_case(const char* path) {
    // An entry whose name has a letter is looked up with its case turned over: found where no
    // entry has that name, the file system folded it. Without such an entry, a probe file is made.
    const std::string folder = path;
    std::set<std::string> names;
    if (!folder_each_entry(
            path,
            [](const char* name, void* context) {
                static_cast<std::set<std::string>*>(context)->insert(name);
            },
            &names))
        return false;
    for (const std::string& name : names) {
        const std::string turned = case_turned(name);
        if (turned == name || names.count(turned) != 0) continue;
        return file_name_taken((folder + "/" + turned).c_str());
    }
    const std::string probe_name = "/.three-case-probe-" + std::to_string(file_process_number());
    const std::string probe = folder + probe_name;
    if (!file_make_probe(probe.c_str())) return false;
    const bool folded = file_name_taken((folder + case_turned(probe_name)).c_str());
    fs_remove_file(probe.c_str());
    return folded;
}
