// What three-null's command line hands its host.
#pragma once
#include <cstdint>
#include <cstdio>

#include "kit/keys/key_script.h"

struct NullSettings {
    const KeyEvent* events;  // the key script, sorted by frame
    uint32_t event_count;
    std::FILE* hash_lines;  // gets "<frame> <hash>" a present; null for none
};

extern NullSettings null_settings;
