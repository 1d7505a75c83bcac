// What each system gives the shared part of the names rules' questions
// (os/shared/file_identity.cpp: how a folder's case rule is probed): the calls it makes on a name.
#pragma once
#include <cstdint>

// Whether something has the name `path`, a link at its end not followed.
bool file_name_taken(const char* path);

// Makes the new empty file `path`, never one that exists, and closes it; false when it cannot.
bool file_make_probe(const char* path);

// This process's number, for a probe's name that no other process makes at the same time.
uint64_t file_process_number();
