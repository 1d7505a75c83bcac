// The folder a user names with --data, checked before the show: it must exist and hold the DATA
// folder (its name in any case, as the show finds it).
#pragma once
#include <cstddef>

// The DATA folder inside `dir` ("" for the current folder) into out; false when there is none.
bool files_data_folder(const char* dir, char* out, std::size_t size);

// False with "--data 'DIR': no such folder", "...: not a folder" or "...: holds no DATA folder".
bool data_folder_usable(const char* dir, char* error, std::size_t error_size);
