# What `cmake --install` puts under the prefix: the programs, the generated DATA, the desktop
# entry with icons made from the logo, the manual pages and the documentation. The Debian package
# (cmake/package.cmake) is made from the same rules.
include(GNUInstallDirs)

# The desktop entry's start-up folder, for the window program.
target_sources(host_common PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/posix/state_dir.cpp)
