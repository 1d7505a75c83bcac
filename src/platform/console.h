// Console input, for the keyboard queries that fall back to the console when the keyboard handler
// is not installed. Standard input stands in for the DOS console.
#pragma once
#include <cstdint>

// 1 when a character is waiting on the console, else 0. Never blocks.
int32_t console_key_waiting();

// Reads one character without echo, waiting for it; -1 at end of input.
int32_t console_read_key();
