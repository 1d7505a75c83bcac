// The standard streams as descriptors, for a program whose standard output carries data (frames,
// hash lines) while its texts go to standard error.
#pragma once
#include <cstdio>

// A new descriptor for standard output's file, not inherited by child programs; -1 on failure.
int std_output_copy();

// A stdio stream (binary) writing to standard output's file; null on failure.
std::FILE* std_output_stream_copy();

// Points standard output at standard error's file. False on failure.
bool std_output_to_error();

// Whether standard error is a terminal (a console window).
bool std_error_is_terminal();

// Opens a named stream (a named pipe, a device) for writing, waiting for its reader; -1 with
// errno set on failure.
int stream_open_for_writing(const char* path);

// A stdio stream (binary) writing to `fd`, which it then owns; null on failure (`fd` stays open).
std::FILE* descriptor_stream(int fd);

// Closes a descriptor.
void descriptor_close(int fd);
