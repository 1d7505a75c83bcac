// Between the stop handler and the atomic writer on Windows, where the handler runs on a thread
// of its own while the program's thread goes on: once a stop has begun, that thread makes and
// moves no file any more, and the handler waits for a move under way before it removes anything.
#pragma once

// Whether a stop has begun.
bool stop_begun();

// Waits for the process to end (the stop handler ends it).
[[noreturn]] void stop_park();
