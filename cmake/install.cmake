# What `cmake --install` puts under the prefix: the programs, the generated DATA, the desktop
# entry with icons made from the logo, the manual pages and the documentation. The Debian package
# (cmake/package.cmake) is made from the same rules.
include(GNUInstallDirs)

# Debian's policy puts games in /usr/games: the package build sets this to "games".
set(THREE_INSTALL_GAMESDIR ${CMAKE_INSTALL_BINDIR}
    CACHE STRING "Where the window program is installed, relative to the prefix")
set(THREE_PACKAGE_MAINTAINER "the three authors <three@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

# --- Icons: cmake/icons.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/icons.cmake)

# --- Manual pages, the Debian changelog and copyright: made in the build tree, compressed the
# way Debian wants them (gzip -9n: no name, no time stamp, so the bytes stay the same).
set(THREE_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
# The licence's own paragraph in the copyright format: the text after the copyright line, each
# line indented by one space, blank lines as " .".
string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" licence "${licence}")
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence " ${licence}")
set(THREE_LICENSE_TEXT "${licence}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${THREE_PACKAGING_DIR}/copyright @ONLY)

find_program(THREE_GZIP gzip REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${THREE_PACKAGING_DIR}/changelog @ONLY)
add_custom_command(
    OUTPUT ${THREE_PACKAGING_DIR}/changelog.gz
    COMMAND ${THREE_GZIP} -9nkf ${THREE_PACKAGING_DIR}/changelog
    DEPENDS ${THREE_PACKAGING_DIR}/changelog
    VERBATIM)
add_custom_target(three_changelog ALL DEPENDS ${THREE_PACKAGING_DIR}/changelog.gz)

# A manual page, made when it is installed (cmake/install_page.cmake): it names the README and
# the DATA under the prefix of that install, which `cmake --install --prefix` may change.
function(three_install_page page section)
    install(CODE "
        set(THREE_PAGE_SOURCE [[${PROJECT_SOURCE_DIR}/packaging/${page}.${section}.in]])
        set(THREE_PAGE_WORK [[${THREE_PACKAGING_DIR}/installed]])
        set(THREE_PAGE_DESTINATION [[${CMAKE_INSTALL_MANDIR}/man${section}]])
        set(THREE_PAGE_DOCDIR [[${CMAKE_INSTALL_DOCDIR}]])
        set(THREE_PAGE_DATADIR [[${CMAKE_INSTALL_DATADIR}/three/DATA]])
        set(THREE_GZIP [[${THREE_GZIP}]])
        set(PROJECT_VERSION [[${PROJECT_VERSION}]])
        include([[${PROJECT_SOURCE_DIR}/cmake/install_page.cmake]])")
endfunction()

# --- The rules.
install(TARGETS three-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
three_install_page(three-capture 1)
if(TARGET three)
    install(TARGETS three RUNTIME DESTINATION ${THREE_INSTALL_GAMESDIR})
    three_install_page(three 6)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/three.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    if(TARGET three_icons)
        foreach(size IN LISTS THREE_ICON_SIZES)
            install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/three.png
                    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
        endforeach()
    endif()
endif()
# The show never writes into the DATA it reads (a screenshot would go under the current folder),
# so the empty SCREEN folder is left out.
install(DIRECTORY ${CMAKE_BINARY_DIR}/DATA DESTINATION ${CMAKE_INSTALL_DATADIR}/three
        PATTERN SCREEN EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/FIDELITY.md
              ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md
              ${THREE_PACKAGING_DIR}/copyright ${THREE_PACKAGING_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's reference pages and its picture, where its links expect them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
