// The few folder and file operations the programs make by name, with names in UTF-8. Each returns
// 0 or the errno value of its failure.
#pragma once
#include <string>
#include <vector>

// Makes the folder (its parent must exist); EEXIST when the name is taken.
int fs_make_folder(const char* path);

// Makes a new folder named `pattern` with its last six characters ("XXXXXX") replaced.
int fs_make_temporary_folder(char* pattern);

// Removes a file; an empty folder.
int fs_remove_file(const char* path);
int fs_remove_folder(const char* path);

// Gives `from` the name `to`, replacing a file there.
int fs_rename_replacing(const char* from, const char* to);

// Gives the existing file `existing` the second name `name` (a hard link); EEXIST when taken.
int fs_link(const char* existing, const char* name);

// Copies `from` into a new file named `pattern` with its last six characters ("XXXXXX")
// replaced, on the disk when it returns; `pattern` is "" when no file was made.
int fs_copy_to_new(const char* from, char* pattern);

// Whether the name exists; whether it is a folder.
bool fs_exists(const char* path);
bool fs_is_folder(const char* path);

// Whether both names are one and the same existing file or folder.
bool fs_same_file(const char* a, const char* b);

// `path` made absolute against the current folder (as given when it is absolute already).
std::string fs_absolute(const char* path);

// The names in a folder ("." and ".." left out); empty when it cannot be read.
std::vector<std::string> fs_folder_names(const char* path);
