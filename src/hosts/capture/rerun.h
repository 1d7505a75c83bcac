// Running the show more than once in one process (the fuzz targets and the in-process tests do).
#pragma once

// Puts every piece of process-wide state the show and the headless host keep back to how a fresh
// process starts: loop state, effect flags, the generator, the camera, the error count, mouse,
// screenshot number and frame-rate records; the previous run's pictures and history buffer are
// freed, its module freed and the music kit closed, the keyboard handler removed. The caller's
// capture_settings are left as they are. Call it between two runs of demo_main.
void capture_reset_show();
