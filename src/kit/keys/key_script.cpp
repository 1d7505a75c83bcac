#include "kit/keys/key_script.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "input/keyboard.h"

namespace {

// What the Pause key sends when pressed: Ctrl and Num Lock made and broken, each behind 0xE1.
constexpr uint8_t kPauseBytes[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Reads the next whitespace-separated word of [p, end) into word; false when none.
bool next_word(const char*& p, const char* end, char* word, std::size_t size) {
    while (p < end && is_space(*p)) ++p;
    const char* start = p;
    while (p < end && !is_space(*p)) ++p;
    const std::size_t length = static_cast<std::size_t>(p - start);
    if (length == 0 || length >= size) return false;
    std::memcpy(word, start, length);
    word[length] = '\0';
    return true;
}

bool parse_frame(const char* word, uint32_t* frame) {
    uint64_t value = 0;
    if (*word == '\0') return false;
    for (const char* c = word; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        if (value > 0xFFFFFFFFu) return false;
    }
    *frame = static_cast<uint32_t>(value);
    return true;
}

bool parse_hex_code(const char* word, uint8_t* code) {
    if (std::strlen(word) != 4 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X'))
        return false;
    unsigned value = 0;
    for (int i = 2; i < 4; ++i) {
        const char c = word[i];
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
    }
    // A make code is 0x01..0x7F: 0x80 and up are release bytes, 0xE0 and 0xE1 prefixes.
    if (value == 0 || value > 0x7F) return false;
    *code = static_cast<uint8_t>(value);
    return true;
}

// " esc 1 m ...": the names of the show's keys, for the error message.
const char* show_key_names() {
    static char names[64];
    if (names[0] == '\0') {
        for (const ShowKey& key : kShowKeys) {
            std::strcat(names, " ");
            std::strcat(names, key.name);
        }
        std::strcat(names, " pause");
    }
    return names;
}

// Whether the first `length` letters of a and b are the same in any case (ASCII), or all of them
// when `length` is 0; the names are ASCII, and the C library's own compare is not on every
// system.
bool same_ignoring_case(const char* a, const char* b, std::size_t length = 0) {
    for (std::size_t i = 0; length == 0 || i < length; ++i) {
        const auto fold = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        if (fold(a[i]) != fold(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

// Names are taken in any case ("ESC", "M", "E0:0x48"), as a user writes them.
bool parse_key(const char* word, uint8_t* code, bool* extended) {
    *extended = false;
    for (const ShowKey& key : kShowKeys) {
        if (same_ignoring_case(word, key.name)) {
            *code = static_cast<uint8_t>(key.code);
            return true;
        }
    }
    if (same_ignoring_case(word, "e0:", 3)) {
        *extended = true;
        return parse_hex_code(word + 3, code);
    }
    return parse_hex_code(word, code);
}

}  // namespace

bool parse_key_script(const char* text, std::size_t length, KeyEvent* events, uint32_t capacity,
                      uint32_t* count, char* error, std::size_t error_size) {
    *count = 0;
    if (capacity > kKeyScriptMaxEvents) capacity = kKeyScriptMaxEvents;
    const char* p = text;
    const char* const end = text + length;
    for (unsigned line = 1; p < end; ++line) {
        const char* line_end =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (line_end == nullptr) line_end = end;
        const char* cursor = p;
        p = line_end < end ? line_end + 1 : end;

        if (std::memchr(cursor, '\0', static_cast<std::size_t>(line_end - cursor)) != nullptr) {
            std::snprintf(error, error_size, "line %u: unexpected NUL byte", line);
            return false;
        }
        char frame_word[32], action[32], key[32];
        const char* probe = cursor;
        while (probe < line_end && is_space(*probe)) ++probe;
        if (probe == line_end || *probe == '#') continue;

        uint32_t frame = 0;
        uint8_t code = 0;
        bool extended = false;
        bool pause = false;
        if (!next_word(cursor, line_end, frame_word, sizeof frame_word) ||
            !parse_frame(frame_word, &frame)) {
            std::snprintf(error, error_size, "line %u: expected a frame number", line);
            return false;
        }
        if (!next_word(cursor, line_end, action, sizeof action) ||
            (std::strcmp(action, "press") != 0 && std::strcmp(action, "release") != 0)) {
            std::snprintf(error, error_size, "line %u: expected 'press' or 'release'", line);
            return false;
        }
        const bool have_key = next_word(cursor, line_end, key, sizeof key);
        if (have_key && same_ignoring_case(key, "pause")) {
            pause = true;
        } else if (!have_key || !parse_key(key, &code, &extended)) {
            std::snprintf(error, error_size, "line %u: unknown key (use%s, 0xNN or e0:0xNN)", line,
                          show_key_names());
            return false;
        }
        while (cursor < line_end && is_space(*cursor)) ++cursor;
        if (cursor < line_end) {
            std::snprintf(error, error_size, "line %u: unexpected text after the key", line);
            return false;
        }
        if (*count >= capacity) {
            std::snprintf(error, error_size, "line %u: too many events (at most %u)", line,
                          capacity);
            return false;
        }
        const bool release = action[0] == 'r';
        if (pause && release) {
            std::snprintf(error, error_size, "line %u: the Pause key has no release", line);
            return false;
        }
        KeyEvent& event = events[(*count)++];
        event = KeyEvent{};
        event.frame = frame;
        if (pause) {
            std::memcpy(event.bytes, kPauseBytes, sizeof kPauseBytes);
            event.byte_count = sizeof kPauseBytes;
            continue;
        }
        if (extended) event.bytes[event.byte_count++] = 0xE0;
        event.bytes[event.byte_count++] = static_cast<uint8_t>(release ? code | 0x80 : code);
    }
    std::stable_sort(events, events + *count,
                     [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });
    return true;
}

std::size_t format_key_event(const KeyEvent& event, char* out, std::size_t size) {
    char key[16];
    bool press = true;
    if (event.byte_count == sizeof kPauseBytes &&
        std::memcmp(event.bytes, kPauseBytes, sizeof kPauseBytes) == 0) {
        std::strcpy(key, "pause");
    } else {
        const bool extended = event.byte_count == 2 && event.bytes[0] == 0xE0;
        if (event.byte_count != (extended ? 2 : 1)) return 0;
        const uint8_t byte = event.bytes[event.byte_count - 1];
        const uint8_t code = byte & 0x7F;
        // A script names make codes 1 to 0x7F only. (A lone 0xE0 or 0xE1 is "release 0x60" or
        // "release 0x61", as the parser reads them.)
        if (code == 0) return 0;
        press = (byte & 0x80) == 0;
        const char* name = nullptr;
        for (const ShowKey& show_key : kShowKeys) {
            if (!extended && show_key.code == code) name = show_key.name;
        }
        if (name != nullptr)
            std::snprintf(key, sizeof key, "%s", name);
        else
            std::snprintf(key, sizeof key, "%s0x%02X", extended ? "e0:" : "", code);
    }
    const int length =
        std::snprintf(out, size, "%u %s %s\n", event.frame, press ? "press" : "release", key);
    return length > 0 && static_cast<std::size_t>(length) < size ? static_cast<std::size_t>(length)
                                                                 : 0;
}

bool write_key_script(std::FILE* file, const char* header, const KeyEvent* events, uint32_t count) {
    if (std::fprintf(file, "# %s\n", header) < 0) return false;
    char line[64];
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t length = format_key_event(events[i], line, sizeof line);
        if (length == 0 || std::fwrite(line, 1, length, file) != length) return false;
    }
    return true;
}
