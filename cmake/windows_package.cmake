# The Windows package: three-<version>-windows-x64.zip, one folder holding the three programs
# (stripped, static: no DLL is needed), the generated DATA beside them (where the programs look
# for it, from whatever folder they start in), and the documents. `cmake --build . --target
# windows_zip`.
set(THREE_ZIP_NAME three-${PROJECT_VERSION}-windows-x64)
set(THREE_ZIP_DIR ${CMAKE_BINARY_DIR}/package/${THREE_ZIP_NAME})
set(THREE_ZIP ${CMAKE_BINARY_DIR}/${THREE_ZIP_NAME}.zip)
set(three_zip_programs three-capture three-null)
if(TARGET three)
    list(APPEND three_zip_programs three)
endif()
set(three_zip_steps)
foreach(program IN LISTS three_zip_programs)
    list(APPEND three_zip_steps COMMAND ${CMAKE_STRIP} -o ${THREE_ZIP_DIR}/${program}.exe
         $<TARGET_FILE:${program}>)
endforeach()
# Documents with Windows line ends would differ from the repository's; Notepad reads LF since 2018.
add_custom_command(
    OUTPUT ${THREE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/package
    COMMAND ${CMAKE_COMMAND} -E make_directory ${THREE_ZIP_DIR}
    ${three_zip_steps}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/DATA ${THREE_ZIP_DIR}/DATA
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${THREE_ZIP_DIR}/DATA/SCREEN
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md
            ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md
            ${PROJECT_SOURCE_DIR}/FIDELITY.md ${PROJECT_SOURCE_DIR}/docs/windows.md
            ${THREE_ZIP_DIR}
    COMMAND ${CMAKE_COMMAND} -E rename ${THREE_ZIP_DIR}/LICENSE ${THREE_ZIP_DIR}/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E rm -f ${THREE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package
            ${CMAKE_COMMAND} -E tar cf ${THREE_ZIP} --format=zip --mtime=2000-01-01 ${THREE_ZIP_NAME}
    DEPENDS ${three_zip_programs} datagen_data ${PROJECT_SOURCE_DIR}/README.md
            ${PROJECT_SOURCE_DIR}/docs/windows.md
    COMMENT "Making ${THREE_ZIP_NAME}.zip"
    VERBATIM)
add_custom_target(windows_zip DEPENDS ${THREE_ZIP})

# three.exe's icon, packed from the icons made from the logo, and its version details.
if(TARGET three AND TARGET datagen_data)
    include(${CMAKE_CURRENT_LIST_DIR}/icons.cmake)
    set(THREE_ICO ${CMAKE_BINARY_DIR}/three.ico)
    add_custom_command(
        OUTPUT ${THREE_ICO}
        COMMAND three-icon --ico ${THREE_ICO} ${THREE_ICON_FILES}
        DEPENDS three-icon ${THREE_ICON_FILES}
        COMMENT "Packing three.ico"
        VERBATIM)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/windows.rc.in ${CMAKE_BINARY_DIR}/three.rc @ONLY)
    set_source_files_properties(${CMAKE_BINARY_DIR}/three.rc PROPERTIES OBJECT_DEPENDS
                                ${THREE_ICO})
    target_sources(three PRIVATE ${CMAKE_BINARY_DIR}/three.rc)
    # The icons come after the DATA they are made from (another folder's outputs, which a file
    # dependency cannot wait for), and three.exe after them.
    add_custom_target(three_ico DEPENDS ${THREE_ICO})
    add_dependencies(three_ico three_icons)
    add_dependencies(three three_ico)
endif()
