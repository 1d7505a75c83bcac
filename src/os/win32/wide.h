// UTF-8 inside the programs, UTF-16 at every Windows call: the conversions, for the Windows files
// of src/os/win32 only.
#pragma once
#include <windows.h>

#include <string>

// `text` (UTF-8) as UTF-16; "" for null. Bytes that are not UTF-8 become U+FFFD.
std::wstring wide(const char* text);

// `text` (UTF-16) as UTF-8; "" for null.
std::string utf8(const wchar_t* text);

// The C library's errno value nearest to a Windows error code.
int errno_of(DWORD error);
