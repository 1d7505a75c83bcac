// A key script read from a file or given as a text, into a table of its own, for the hosts that
// take one.
#pragma once
#include <string>
#include <vector>

#include "kit/keys/key_script.h"

// Reads and parses the script at path (a file, a pipe or a device, at most 64 MiB), into a table
// no larger than the parser's limit needs. On failure returns false with a one-line reason in why,
// naming the file and saying why it could not be read ("Is a directory", "not a regular file" for
// a socket, "larger than the 64 MiB limit") or where the script is wrong.
bool read_key_script_file(const char* path, std::vector<KeyEvent>* events, std::string* why);

// Parses the script `text` (`length` bytes) into a table no larger than the parser's limit needs.
// On failure returns false with the parser's one-line reason in why.
bool parse_key_script_text(const char* text, std::size_t length, std::vector<KeyEvent>* events,
                           std::string* why);
