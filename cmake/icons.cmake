# The icons, made at build time from the generated logo by tools/icon (under Wine when
# cross-building for Windows): THREE_ICON_FILES, PNG files of THREE_ICON_SIZES, target three_icons.
# --- Icons: the logo's title, cropped of the empty sky at both sides, on a transparent square.
add_library(three_icon_core STATIC ${PROJECT_SOURCE_DIR}/tools/icon/icon.cpp)
target_include_directories(three_icon_core PUBLIC ${PROJECT_SOURCE_DIR}/tools/icon)
find_package(ZLIB REQUIRED)
target_link_libraries(three_icon_core PUBLIC ZLIB::ZLIB)
add_executable(three-icon ${PROJECT_SOURCE_DIR}/tools/icon/main.cpp)
target_link_libraries(three-icon PRIVATE three_icon_core)

set(THREE_ICON_SIZES 16 24 32 48 64 128 256)
set(THREE_ICON_LOGO ${CMAKE_BINARY_DIR}/DATA/PIC/LOGO.BMP)
# The title spans columns 30 to 290 of the 320 x 240 logo.
set(THREE_ICON_CROP 24,0,272,240)
set(THREE_ICON_FILES)
if(TARGET datagen_data)
    foreach(size IN LISTS THREE_ICON_SIZES)
        set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/three.png)
        add_custom_command(
            OUTPUT ${icon}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps
            COMMAND three-icon --crop ${THREE_ICON_CROP} ${THREE_ICON_LOGO} ${size} ${icon}
            DEPENDS three-icon ${THREE_ICON_LOGO}
            COMMENT "Making the ${size} x ${size} icon"
            VERBATIM)
        list(APPEND THREE_ICON_FILES ${icon})
    endforeach()
    add_custom_target(three_icons ALL DEPENDS ${THREE_ICON_FILES})
    add_dependencies(three_icons datagen_data)
endif()

find_package(GTest QUIET)
if(THREE_WITH_TESTS AND GTest_FOUND)
    include(GoogleTest)
    add_executable(icon_tests ${PROJECT_SOURCE_DIR}/tests/tools/icon/icon_test.cpp)
    target_include_directories(icon_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(icon_tests PRIVATE three_icon_core GTest::gtest GTest::gtest_main)
    gtest_discover_tests(icon_tests DISCOVERY_TIMEOUT 60)
endif()
