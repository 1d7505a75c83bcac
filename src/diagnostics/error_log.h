// The error log: every failure is counted and written to "Error.log" and to the screen (standard
// error); at the end the viewer is told whether any error occurred.
#pragma once
#include <cstdint>
#include <cstdio>

#include "driver/show_state.h"

struct ErrorLogState {
    // Where report_error writes: 0 the log file only, 1 the screen only, 2 the file, then the
    // screen.
    int32_t error_output_mode;
    // Errors reported so far; never reset.
    int32_t error_count;
    // "Error.log" while it is open; null when it could not be created, and after closing: the
    // file writers then skip the file and the screen still gets everything.
    std::FILE* error_log;
    bool operator==(const ErrorLogState&) const = default;
};
inline constexpr ErrorLogState& error_log_state = show_record<ErrorLogState>;
inline constexpr int32_t& error_output_mode = error_log_state.error_output_mode;
inline constexpr int32_t& error_count = error_log_state.error_count;

// Creates "Error.log" anew, writes the banner to it and sets error_output_mode.
void open_error_log(int32_t output_mode);
// Counts one error and writes "\nError %i --> %s" where error_output_mode says.
void report_error(const char* message);
// Writes a plain message: 0 file, 1 screen as "\n Message --> %s ", 2 file then screen.
void log_message(const char* text, int32_t target);
// Writes the verdict and closes the log.
void close_error_log();
