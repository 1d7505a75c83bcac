# The program's sources as every build takes them: the show's logic (every source under src/ but
# the platform layer, so a new folder of the show is built everywhere at once) and the folders of
# src/platform. Needs cmake/toolchain.cmake.
include_guard(GLOBAL)

set(THREE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH THREE_SOURCE_DIR)

file(GLOB_RECURSE THREE_SHOW_SOURCES CONFIGURE_DEPENDS ${THREE_SOURCE_DIR}/src/*.cpp)
list(FILTER THREE_SHOW_SOURCES EXCLUDE REGEX "/src/platform/")

# three_show: the show's logic, plain C++ over the platform headers.
add_library(three_show OBJECT ${THREE_SHOW_SOURCES})
target_include_directories(three_show PUBLIC ${THREE_SOURCE_DIR}/src)
target_link_libraries(three_show PUBLIC three_exact PRIVATE three_strict)

# An object library of the sources of src/platform/<folder> and its subfolders, its *_main.cpp
# left out (that is the program of a host).
function(three_platform_library name folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${THREE_SOURCE_DIR}/src/platform/${folder}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
    add_library(${name} OBJECT ${sources})
    target_include_directories(${name} PUBLIC ${THREE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC three_exact PRIVATE three_strict)
endfunction()
