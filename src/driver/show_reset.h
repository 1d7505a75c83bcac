// Running the show more than once in one process: the player's seeks, three-capture's reruns, the
// fuzz targets and the in-process tests.
#pragma once

// Puts all of the show's process-wide state back to how a fresh process starts: what the last run
// kept is given back first (its pictures, frame buffers and history buffer, its module and the
// music kit, its keyboard handler, an open log), then every record of driver/show_state.h is set
// as a fresh process has it. The host's own state (its key delivery, key_delivery_rewind, among
// it) is the host's to rewind. Call it between two runs of demo_main.
void show_reset();
