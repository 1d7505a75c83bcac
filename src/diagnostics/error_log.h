// The error log: every failure is counted and written to "Error.log" and to the screen (standard
// error); at the end the viewer is told whether any error occurred.
#pragma once
#include <cstdint>

// Where report_error writes: 0 the log file only, 1 the screen only, 2 the file, then the screen.
extern int32_t error_output_mode;
// Errors reported so far; never reset.
extern int32_t error_count;

// Creates "Error.log" anew, writes the banner to it and sets error_output_mode.
void open_error_log(int32_t output_mode);
// Counts one error and writes "\nError %i --> %s" where error_output_mode says.
void report_error(const char* message);
// Writes a plain message: 0 file, 1 screen as "\n Message --> %s ", 2 file then screen.
void log_message(const char* text, int32_t target);
// Writes the verdict and closes the log.
void close_error_log();
