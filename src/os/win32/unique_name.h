// New names for temporaries on Windows, which has no mkstemp: the six characters a name's
// "XXXXXX" becomes, for the Windows files of src/os/win32 only.
#pragma once

// Writes six letters or digits at `at`, from the clock, this process's number and a counter, so
// that each call gives others (a name taken already is tried again by the caller). Safe from any
// thread and from a console handler.
void fill_unique_name(char* at);
