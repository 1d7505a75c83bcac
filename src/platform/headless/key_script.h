// Key scripts for the headless host: one event a line, "<frame> <press|release> <key>", blank
// lines and lines starting with '#' ignored. key is one of esc 1 m n s p v r c, a make code
// 0xNN, or e0:0xNN for a key sent after the 0xE0 prefix.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/headless/capture.h"

inline constexpr uint32_t kMaxKeyEvents = 1u << 20;

// Parses a whole script. On success fills events (sorted by frame, file order kept within a
// frame) and returns true; on failure writes a one-line reason (with the line number) to error.
bool parse_key_script(const char* text, std::size_t length, KeyEvent* events, uint32_t capacity,
                      uint32_t* count, char* error, std::size_t error_size);
