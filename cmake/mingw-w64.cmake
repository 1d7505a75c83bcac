# Cross-building the Windows programs on Debian with mingw-w64 (see docs/windows.md). The -posix
# compilers: their thread model has std::thread, std::mutex and std::condition_variable. Programs
# the build runs itself (datagen, the icon tool) run under Wine. THREE_WINDOWS_PREFIX names the
# prefix of the cross-built libraries (scripts/windows-deps.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(three_mingw x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${three_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${three_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${three_mingw}-windres)
set(CMAKE_AR ${three_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${three_mingw}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${three_mingw}-strip CACHE FILEPATH "")

set(THREE_WINDOWS_PREFIX "" CACHE PATH "Prefix of the cross-built SDL2, zlib and libopenmpt")
set(CMAKE_FIND_ROOT_PATH /usr/${three_mingw} ${THREE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(THREE_WINDOWS_PREFIX)
    set(ENV{PKG_CONFIG_LIBDIR} ${THREE_WINDOWS_PREFIX}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Every program static, its C and C++ runtimes and winpthreads included: the programs run from
# the zip with no DLL beside them, and under Wine at build time with none installed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Block copies and fills as the processor's own string instructions, in place of calls into the C
# runtime: msvcrt's memcpy and memset (Wine's, and on older Windows) took some 15% of a frame's
# time, the no-key show ran at 70% of the Linux program's speed under Wine, at 75% so. The bytes
# copied are the same either way.
set(CMAKE_CXX_FLAGS_INIT "-minline-all-stringops -mstringop-strategy=rep_byte")

find_program(THREE_WINE wine)
if(THREE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${THREE_WINE})
endif()
