// What a program does first, on every system: its arguments in UTF-8, and its standard streams
// as bytes (no line-end translation), so that what it prints and writes is the same everywhere.
#pragma once

// Replaces argc and argv with the command line in UTF-8 where the system keeps it otherwise
// (Windows); nothing elsewhere. The strings live until the process ends.
void process_start(int* argc, char*** argv);

// For a program with a window and no console of its own (Windows' GUI programs): when started
// from a console, its standard output and error go to that console, unless they are already
// redirected. Nothing on systems where every program has its terminal.
void process_attach_console();
