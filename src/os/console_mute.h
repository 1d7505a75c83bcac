// Silencing the console for a while: a player that runs the show again unseen (to seek) keeps its
// texts, which a straight run printed once already, off the viewer's console.
#pragma once

// Flushes standard output and error, then points both at /dev/null. Nothing when already muted.
void console_mute();

// Flushes what was written while muted (into /dev/null) and gives standard output and error back
// their own files. Nothing when not muted.
void console_unmute();
