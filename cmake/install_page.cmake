# Run by `cmake --install` (and by cpack) for one manual page: the page names the README and the
# DATA where this install puts them, so it is made now, for the prefix of this install, and
# compressed as Debian wants it (gzip -9n: no name, no time stamp).
#
# Set by the install rule: THREE_PAGE_SOURCE, THREE_PAGE_WORK (a folder of the build tree),
# THREE_PAGE_DESTINATION, THREE_PAGE_DOCDIR and THREE_PAGE_DATADIR (each absolute or relative to
# the prefix), THREE_GZIP and PROJECT_VERSION.
foreach(kind DOCDIR DATADIR)
    if(IS_ABSOLUTE "${THREE_PAGE_${kind}}")
        set(THREE_INSTALLED_${kind} "${THREE_PAGE_${kind}}")
    else()
        set(THREE_INSTALLED_${kind} "${CMAKE_INSTALL_PREFIX}/${THREE_PAGE_${kind}}")
    endif()
    cmake_path(NORMAL_PATH THREE_INSTALLED_${kind})
    # For troff: a hyphen in a path is a minus sign unless escaped; the path may break after any
    # slash (a long prefix fits no line) but is never hyphenated.
    string(REPLACE "-" "\\-" THREE_INSTALLED_${kind} "${THREE_INSTALLED_${kind}}")
    string(REPLACE "/" "/\\:" THREE_INSTALLED_${kind} "${THREE_INSTALLED_${kind}}")
    set(THREE_INSTALLED_${kind} "\\%${THREE_INSTALLED_${kind}}")
endforeach()
cmake_path(GET THREE_PAGE_SOURCE STEM LAST_ONLY page)
file(MAKE_DIRECTORY "${THREE_PAGE_WORK}")
configure_file("${THREE_PAGE_SOURCE}" "${THREE_PAGE_WORK}/${page}" @ONLY)
execute_process(COMMAND "${THREE_GZIP}" -9nkf "${THREE_PAGE_WORK}/${page}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${THREE_PAGE_WORK}/${page}")
endif()
if(NOT IS_ABSOLUTE "${THREE_PAGE_DESTINATION}")
    set(THREE_PAGE_DESTINATION "${CMAKE_INSTALL_PREFIX}/${THREE_PAGE_DESTINATION}")
endif()
file(INSTALL "${THREE_PAGE_WORK}/${page}.gz" DESTINATION "${THREE_PAGE_DESTINATION}")
