#include "os/process_start.h"

// POSIX hands a program its arguments as the bytes it was given (UTF-8 on a UTF-8 system) and
// its streams untranslated.
void process_start(int*, char***) {}

void process_attach_console() {}
