// The benchmarks' console: the show's texts (its greeting, its frame-rate line, its messages) are
// dropped, so that standard output holds the benchmark's report alone (--benchmark_format=json
// gives JSON). Stands in for os/posix/console_streams.cpp in the benchmark programs.
#include "platform/console.h"

void console_write_output(const char*) {}

void console_flush_output() {}

void console_write_error(const char*) {}
