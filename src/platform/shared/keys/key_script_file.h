// A key script read from a file, for the hosts that take --keys.
#pragma once
#include <string>
#include <vector>

#include "platform/shared/keys/key_script.h"

// Reads and parses the script at path (at most 64 MiB), into a table no larger than the parser's
// limit needs. On failure returns false with a one-line reason in why, naming the file.
bool read_key_script_file(const char* path, std::vector<KeyEvent>* events, std::string* why);
