// What each system gives console muting's shared part (os/shared/console_mute.cpp): the
// descriptor calls it makes. Descriptors are the C library's, standard output 1 and error 2.
#pragma once

// Opens the null device for writing, not inherited by child programs; -1 on failure.
int console_null_open();

// A new descriptor for the file of `fd`, for giving it back later; -1 on failure.
int console_keep(int fd);

// Points `fd` at the file of `source`.
void console_point(int fd, int source);
