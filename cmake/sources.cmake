# The program's sources as every build takes them, a library a layer (see HACKING.md): the show's
# logic (every folder of src/ but the layers, so a new folder of the show is built everywhere at
# once), the system's services (src/os/<system>, with src/os/shared that every system builds),
# the kit every host shares (src/kit) and each host's own files (src/hosts/<host>). Needs
# cmake/toolchain.cmake.
include_guard(GLOBAL)

set(THREE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH THREE_SOURCE_DIR)

file(GLOB_RECURSE THREE_SHOW_SOURCES CONFIGURE_DEPENDS ${THREE_SOURCE_DIR}/src/*.cpp)
list(FILTER THREE_SHOW_SOURCES EXCLUDE REGEX "/src/(platform|os|kit|hosts)/")

# three_show: the show's logic, plain C++ over the platform headers.
add_library(three_show OBJECT ${THREE_SHOW_SOURCES})
target_include_directories(three_show PUBLIC ${THREE_SOURCE_DIR}/src)
target_link_libraries(three_show PUBLIC three_exact PRIVATE three_strict)

# An object library of the sources of src/<folder> and its subfolders, its *_main.cpp left out
# (that is a host's program); further arguments are regular expressions of sources to leave out.
function(three_folder_library name folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${THREE_SOURCE_DIR}/src/${folder}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
    foreach(pattern IN LISTS ARGN)
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    add_library(${name} OBJECT ${sources})
    target_include_directories(${name} PUBLIC ${THREE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC three_exact PRIVATE three_strict)
endfunction()

# The system's services for this build: POSIX (also under emscripten), or Windows.
if(WIN32)
    set(THREE_OS win32)
else()
    set(THREE_OS posix)
endif()

# An object library of the system's services: src/os/${THREE_OS} and src/os/shared, the part every
# system builds; further arguments are regular expressions of sources to leave out of both.
function(three_os_library name)
    three_folder_library(${name} os/${THREE_OS} ${ARGN})
    file(GLOB_RECURSE shared CONFIGURE_DEPENDS ${THREE_SOURCE_DIR}/src/os/shared/*.cpp)
    foreach(pattern IN LISTS ARGN)
        list(FILTER shared EXCLUDE REGEX "${pattern}")
    endforeach()
    target_sources(${name} PRIVATE ${shared})
endfunction()
