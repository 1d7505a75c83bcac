# The Debian package, made by `cpack -G DEB` from the install rules (scripts/package.sh builds it
# with Debian's hardening flags). Its dependencies are read off the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME three)
set(CPACK_PACKAGE_VENDOR "the three authors")
set(CPACK_PACKAGE_CONTACT "${THREE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC demo of 1999 rebuilt as a faithful host program")
set(CPACK_PACKAGE_DESCRIPTION
    "A real-time audiovisual show from the PC demo scene of 1999, rebuilt in C++:
the same key presses give the same frames, bit for bit, with the same texts
and files as the original logic computes them. About 20 seconds of a logo
with radial blur, a voxel landscape, a jittered picture, a plasma, a
count-down and pictures that fly in and out, to an XM module.

The package holds the window program three (SDL2, with its music through
libopenmpt), the capture tool three-capture, which writes the show's frames
as raw video, PNG files, a WAV file or, through ffmpeg, a video, and the
pictures and music that the build generates.")
include(CPack)
