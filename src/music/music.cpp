// The show's side of the music: start the kit, load the one module and let it play once in the
// background. No result is looked at: the show runs the same with or without sound.
#include "music/music.h"

#include "platform/music_player.h"

void music_start() {
    music_kit_startup();
    music_kit_initialise();
    music_kit_nothing(0);
    music_module = music_kit_load_module("DATA\\three.xm");
    music_kit_play_module(music_module, 0);
}

// Freeing a playing module stops it; closing then gives the sound device back.
void music_stop() {
    music_kit_free_module(music_module);
    music_kit_close();
}
