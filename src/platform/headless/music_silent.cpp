// A kit with no player: every call succeeds and nothing plays.
#include "platform/music_player.h"

int32_t music_kit_startup() {
    return 1;
}
int32_t music_kit_initialise() {
    return 1;
}
int32_t music_kit_nothing(int32_t) {
    return 1;
}
void* music_kit_load_module(const char*) {
    return nullptr;
}
int32_t music_kit_play_module(void*, int32_t) {
    return 0;
}
int32_t music_kit_free_module(void*) {
    return 0;
}
int32_t music_kit_close() {
    return 1;
}
