// Console service: the DOS screen and keyboard of the show's texts. Standard output and standard
// error stand in for the screen, standard input for the console's keyboard.
#pragma once
#include <cstdint>

// 1 when a character is waiting on the console, else 0. Never blocks.
int32_t console_key_waiting();

// Reads one character without echo, waiting for it; -1 at end of input.
int32_t console_read_key();

// Appends text to standard output, buffered: it may go out only at console_flush_output.
void console_write_output(const char* text);

// Sends what standard output holds.
void console_flush_output();

// Writes text to standard error at once.
void console_write_error(const char* text);
