# The compiler settings of this project, in one place, for the top-level build, the web build
# (web/CMakeLists.txt) and datagen built on its own: C++20, RelWithDebInfo unless a build type is
# given, and these two interface targets:
#
#   three_exact   every target: frames and generated files must come out bit for bit the same
#                 from every compiler and at every optimisation level, so no fused multiply-add
#                 and no fast-math; and the common warnings.
#   three_strict  the program's own sources (src/): stricter warnings, and -Werror with
#                 THREE_WERROR.
include_guard(GLOBAL)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

option(THREE_WERROR "Treat warnings in the program's own sources (src/) as errors" OFF)

add_library(three_exact INTERFACE)
target_compile_options(three_exact INTERFACE -ffp-contract=off -fno-fast-math -Wall -Wextra)

add_library(three_strict INTERFACE)
target_compile_options(three_strict INTERFACE -Wshadow -Wconversion -Wsign-conversion)
if(THREE_WERROR)
    target_compile_options(three_strict INTERFACE -Werror)
endif()
target_link_libraries(three_strict INTERFACE three_exact)
