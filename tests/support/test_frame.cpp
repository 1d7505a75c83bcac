#include "support/test_frame.h"

#include "diagnostics/error_log.h"

int32_t use_test_mode(int32_t width, int32_t height, int32_t bits) {
    // Errors of the tests' own mode sets go nowhere visible.
    error_output_mode = -1;
    return set_video_mode(width, height, bits);
}
