// Key scripts, as three-capture's --keys, the window's --keys and --record and the page read and
// write them: one event a line, "<frame> <press|release> <key>", blank lines and lines starting
// with '#' ignored. key is the name of one of the show's keys (kShowKeys: esc 1 m n s p v r c), a
// make code 0xNN, e0:0xNN for a key sent after the 0xE0 prefix, or pause for the Pause key (which
// is pressed only: its six bytes have no release). Key names are read in any case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// One scripted key event: its bytes reach the keyboard handler once `frame` frames have been
// presented.
struct KeyEvent {
    uint32_t frame;
    uint8_t bytes[6];  // Pause sends six
    uint8_t byte_count;
};

// The most events a script may hold: over 50 for every frame of a whole show. A longer script is
// refused, so a table of this many events is all a script ever needs.
inline constexpr uint32_t kKeyScriptMaxEvents = 65536;

// The events a table must have room for to parse a script of `length` bytes: every event takes
// at least 2 bytes of script, and there are at most kKeyScriptMaxEvents.
inline uint32_t key_script_capacity(std::size_t length) {
    return length / 2 + 1 < kKeyScriptMaxEvents ? static_cast<uint32_t>(length / 2 + 1)
                                                : kKeyScriptMaxEvents;
}

// Parses a whole script. On success fills events (sorted by frame, file order kept within a
// frame) and returns true; on failure writes a one-line reason (with the line number) to error.
// More events than `capacity` or than kKeyScriptMaxEvents are refused ("too many events").
bool parse_key_script(const char* text, std::size_t length, KeyEvent* events, uint32_t capacity,
                      uint32_t* count, char* error, std::size_t error_size);

// The script line of one event, newline included, into out (the key by its show name where it has
// one); returns its length. 0 when the bytes are none a script can name (or out is too small).
std::size_t format_key_event(const KeyEvent& event, char* out, std::size_t size);

// Writes `header` (a line of comment, without its '#') and then every event as a line. False when
// an event cannot be named or writing failed.
bool write_key_script(std::FILE* file, const char* header, const KeyEvent* events, uint32_t count);
