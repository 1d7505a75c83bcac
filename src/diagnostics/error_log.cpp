#include "diagnostics/error_log.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/files.h"

static constexpr std::FILE*& error_log = error_log_state.error_log;

// Every write reaches the file at once, so a run that is cut short leaves what it logged.
static void write_file(const char* text) {
    if (error_log == nullptr) return;
    std::fputs(text, error_log);
    std::fflush(error_log);
}

static void write_file_error(int32_t number, const char* message) {
    if (error_log == nullptr) return;
    std::fprintf(error_log, "\nError %i --> %s", number, message);
    std::fflush(error_log);
}

static void write_screen(const char* text) {
    console_write_error(text);
}

// Written piece by piece, so that no message is too long for a buffer.
static void write_screen_error(int32_t number, const char* message) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%i", number);
    write_screen("\nError ");
    write_screen(digits);
    write_screen(" --> ");
    write_screen(message);
}

void open_error_log(int32_t output_mode) {
    error_log = files_open("Error.log", "w+");
    log_message("+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++",
                0);
    log_message("\n+this is a selfcreating ErrorLogFile                                          +",
                0);
    log_message("\n+do not edit                                                                  +",
                0);
    log_message("\n+                                                                 99'Quorvindl+",
                0);
    log_message("\n+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++",
                0);
    log_message("\n\n", 0);
    error_output_mode = output_mode;
}

void report_error(const char* message) {
    error_count += 1;
    if (error_output_mode == 0) {
        write_file_error(error_count, message);
    } else if (error_output_mode == 1) {
        write_screen_error(error_count, message);
    } else if (error_output_mode == 2) {
        write_file_error(error_count, message);
        write_screen_error(error_count, message);
    }
}

void log_message(const char* text, int32_t target) {
    switch (target) {
        case 0:
            write_file(text);
            break;
        case 1:
            write_screen("\n Message --> ");
            write_screen(text);
            write_screen(" ");
            break;
        case 2:
            write_file(text);
            write_screen(text);
            break;
        default:
            break;
    }
}

void close_error_log() {
    if (error_count > 0) {
        write_screen("\n\nErrors detected --> ErrorLogFile");
    } else {
        log_message("\n\n\nNo Errors  -->  Have a nice day", 2);
    }
    if (error_log != nullptr) {
        std::fclose(error_log);
        error_log = nullptr;
    }
}
