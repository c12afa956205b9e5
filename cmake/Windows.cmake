# The Windows x64 build: cross-compiled on Linux with MinGW-w64 (the toolchain file beside this
# one) and tested under Wine. scripts/windows.sh does all of it.

if(NOT CMAKE_CROSSCOMPILING OR NOT MINGW)
    message(FATAL_ERROR "Morvelt for Windows is cross-built with MinGW-w64 on Linux: run bash scripts/windows.sh")
endif()

# M_PI and its kin, which MinGW's math.h keeps back in strict ISO mode.
add_compile_definitions(_USE_MATH_DEFINES)

# The framework's image loaders need libjpeg and libpng, and the tools' FLAC reader libFLAC,
# which Debian has for MinGW only as source: scripts/build-mingw-deps.sh builds them, static,
# into this folder.
set(MORVELT_MINGW_DEPS "${CMAKE_BINARY_DIR}/mingw-deps" CACHE PATH
    "Static MinGW-w64 libjpeg-turbo, libpng and libFLAC")
foreach(library jpeg png16 FLAC)
    string(TOUPPER "${library}" name)
    find_library(MORVELT_${name}_LIBRARY NAMES lib${library}.a PATHS "${MORVELT_MINGW_DEPS}/lib"
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT MORVELT_${name}_LIBRARY)
        message(FATAL_ERROR "No static MinGW lib${library} in ${MORVELT_MINGW_DEPS}: "
                            "run bash scripts/build-mingw-deps.sh \"${MORVELT_MINGW_DEPS}\" first")
    endif()
endforeach()
target_include_directories(juce_graphics INTERFACE "${MORVELT_MINGW_DEPS}/include")
target_link_libraries(juce_graphics INTERFACE "${MORVELT_PNG16_LIBRARY}" "${MORVELT_JPEG_LIBRARY}" z)
target_include_directories(juce_audio_formats INTERFACE "${MORVELT_MINGW_DEPS}/include")
target_compile_definitions(juce_audio_formats INTERFACE FLAC__NO_DLL)
target_link_libraries(juce_audio_formats INTERFACE "${MORVELT_FLAC_LIBRARY}")

# The test programs run under Wine, in a Wine prefix of this build tree; ctest and test
# discovery start them through this wrapper. Wine shows this machine's root as drive Z:.
set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh;${CMAKE_BINARY_DIR}/wine-prefix")
set(MORVELT_RUNTIME_ROOT "Z:")
set(MORVELT_TEST_DISCOVERY PRE_TEST)

# The zip for Windows users: the bundle, the application, the licence and how to install them
# (the manual, as the folder Manual, is installed where it is built: cmake/Manual.cmake).
function(morvelt_package_for_windows bundle)
    # The shipped binaries carry no symbol table.
    target_link_options(Morvelt_VST3 PRIVATE -s)
    target_link_options(Morvelt_Standalone PRIVATE -s)

    install(DIRECTORY "${bundle}" DESTINATION . USE_SOURCE_PERMISSIONS)
    install(TARGETS Morvelt_Standalone RUNTIME DESTINATION .)
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION .)
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/INSTALL-windows.txt" DESTINATION . RENAME INSTALL.txt)

    set(CPACK_GENERATOR ZIP PARENT_SCOPE)
    set(CPACK_PACKAGE_FILE_NAME "Morvelt-${PROJECT_VERSION}-windows-x64" PARENT_SCOPE)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF PARENT_SCOPE)
endfunction()

# The installer for Windows users, beside the zip: Morvelt-<version>-windows-x64-setup.msi, made
# with every build so that the tests under Wine install what users install.
function(morvelt_windows_installer bundle)
    set(installer "${CMAKE_BINARY_DIR}/Morvelt-${PROJECT_VERSION}-windows-x64-setup.msi")
    # The installed tool carries no symbol table, as the bundle; stripped at link time, so that
    # every package made from one build carries the same file.
    target_link_options(morvelt-render PRIVATE -s)
    set(MORVELT_WINDOWS_INSTALLER "${installer}" CACHE INTERNAL "The Windows installer")
    # What the installer's build script takes besides the version and where it writes.
    set(MORVELT_INSTALLER_INPUTS
        "-DBUNDLE=${bundle}" "-DPRESETS=${MORVELT_VST3_PRESETS}" "-DRENDER_TOOL=$<TARGET_FILE:morvelt-render>"
        "-DAPPLICATION=$<TARGET_FILE:Morvelt_Standalone>" "-DMANUAL=${MORVELT_MANUAL_DIR}"
        "-DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE"
        "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}/packaging/windows"
        CACHE INTERNAL "The Windows installer's inputs")
    file(GLOB dialog_tables CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/packaging/windows/licence-dialog/*")
    add_custom_command(
        OUTPUT "${installer}"
        COMMAND "${CMAKE_COMMAND}" "-DVERSION=${PROJECT_VERSION}" ${MORVELT_INSTALLER_INPUTS}
                "-DWORK_DIR=${CMAKE_BINARY_DIR}/installer" "-DOUTPUT=${installer}"
                -P "${PROJECT_SOURCE_DIR}/cmake/WindowsInstaller.cmake"
        DEPENDS Morvelt_VST3 morvelt-render Morvelt_Standalone morvelt_vst3_presets morvelt_manual
                "${MORVELT_MANUAL_DIR}/index.html" $<TARGET_FILE:Morvelt_VST3>
                $<TARGET_FILE:morvelt-render> $<TARGET_FILE:Morvelt_Standalone> "${CMAKE_BINARY_DIR}/presets/vst3.made"
                "${PROJECT_SOURCE_DIR}/cmake/WindowsInstaller.cmake"
                "${PROJECT_SOURCE_DIR}/packaging/windows/Morvelt.wxs.in"
                "${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in" "${PROJECT_SOURCE_DIR}/LICENSE" ${dialog_tables}
        COMMENT "Building the Windows installer"
        VERBATIM)
    add_custom_target(morvelt_windows_installer ALL DEPENDS "${installer}")
endfunction()
