# Release packages for Linux, made by CPack from the install rules' components, for the processor
# the build is for (amd64 and x86_64 here; arm64 and aarch64 from the 64-bit Arm cross build):
#
#   morvelt_<version>_amd64.deb            /usr/lib/vst3, /usr/lib/lv2, /usr/bin/morvelt-render
#                                          and /usr/bin/morvelt (the application, with its
#                                          desktop entry and icon) with their man pages, the
#                                          copyright and the changelog
#   morvelt-<version>-linux-x86_64.tar.gz  the same bundles and programs under one folder, with
#                                          LICENSE, CHANGELOG.md and an INSTALL text
#
# scripts/package.sh builds them into build/packages. The package files below are made at build
# time from the built binaries and from CHANGELOG.md, so the version written at the top of the
# project reaches all of them.

set(MORVELT_PACKAGE_MAINTAINER "Drossmere <packages@drossmere.com>" CACHE STRING
    "The Debian package's maintainer, as name and address")

set(package_files "${CMAKE_BINARY_DIR}/package-files")

# Debian's name for the binaries' processor, which a cross build's packages must carry.
execute_process(COMMAND dpkg-architecture --target-type "${CMAKE_LIBRARY_ARCHITECTURE}" --query DEB_TARGET_ARCH
                OUTPUT_VARIABLE MORVELT_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_target_property(vst3_bundle Morvelt_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(lv2_bundle Morvelt_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
set(binaries
    "${vst3_bundle}/Contents/${CMAKE_SYSTEM_PROCESSOR}-linux/Morvelt.so"
    "${lv2_bundle}/libMorvelt.so"
    "$<TARGET_FILE:morvelt-render>"
    "$<TARGET_FILE:Morvelt_Standalone>")

configure_file("${PROJECT_SOURCE_DIR}/tools/morvelt-render.1" "${package_files}/morvelt-render.1" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/packaging/linux/morvelt.1" "${package_files}/morvelt.1" @ONLY)

add_custom_command(
    OUTPUT "${package_files}/INSTALL" "${package_files}/recommends.cmake"
    COMMAND "${CMAKE_COMMAND}" "-DBINARIES=${binaries}" "-DTEMPLATE=${PROJECT_SOURCE_DIR}/packaging/INSTALL.in"
            "-DINSTALL_TEXT=${package_files}/INSTALL" "-DRECOMMENDS=${package_files}/recommends.cmake"
            "-DPROJECT_VERSION=${PROJECT_VERSION}" "-DOBJDUMP=${CMAKE_OBJDUMP}"
            "-DMULTIARCH=${CMAKE_LIBRARY_ARCHITECTURE}" -P "${PROJECT_SOURCE_DIR}/cmake/PackageFacts.cmake"
    DEPENDS Morvelt_VST3 Morvelt_LV2 morvelt-render Morvelt_Standalone "${PROJECT_SOURCE_DIR}/packaging/INSTALL.in"
            "${PROJECT_SOURCE_DIR}/cmake/PackageFacts.cmake"
    COMMENT "Measuring what the binaries need from a system"
    VERBATIM)

add_custom_command(
    OUTPUT "${package_files}/changelog.gz" "${package_files}/morvelt-render.1.gz" "${package_files}/morvelt.1.gz"
    COMMAND "${CMAKE_COMMAND}" "-DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md" "-DOUTPUT=${package_files}/changelog"
            -DPACKAGE=morvelt "-DVERSION=${PROJECT_VERSION}" "-DMAINTAINER=${MORVELT_PACKAGE_MAINTAINER}"
            -P "${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake"
    # Debian wants both compressed the most, without a time stamp.
    COMMAND gzip -9nf "${package_files}/changelog"
    COMMAND gzip -9nkf "${package_files}/morvelt-render.1" "${package_files}/morvelt.1"
    DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake"
            "${package_files}/morvelt-render.1" "${package_files}/morvelt.1"
    COMMENT "Writing the Debian changelog and the man pages"
    VERBATIM)

add_custom_target(morvelt_package_files ALL
    DEPENDS "${package_files}/INSTALL" "${package_files}/changelog.gz" "${package_files}/morvelt-render.1.gz"
            "${package_files}/morvelt.1.gz")

install(FILES "${package_files}/morvelt-render.1.gz" DESTINATION share/man/man1 COMPONENT render)

# The application, where desktop menus find it: the program, its entry and the logo as its icon.
install(TARGETS Morvelt_Standalone RUNTIME DESTINATION bin COMPONENT standalone)
morvelt_strip_on_install(bin/morvelt standalone)
install(FILES "${package_files}/morvelt.1.gz" DESTINATION share/man/man1 COMPONENT standalone)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/linux/morvelt.desktop" DESTINATION share/applications
        COMPONENT standalone)
install(FILES "${PROJECT_SOURCE_DIR}/resources/logo.png" DESTINATION share/icons/hicolor/256x256/apps
        RENAME morvelt.png COMPONENT standalone)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/debian/copyright" "${package_files}/changelog.gz"
        DESTINATION share/doc/morvelt COMPONENT debian-docs)
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${package_files}/INSTALL"
        DESTINATION . COMPONENT archive-docs)

set(CPACK_PACKAGE_NAME morvelt)
set(CPACK_PACKAGE_VENDOR Drossmere)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-band drive audio effect (VST3, LV2 and standalone)")
# Debian shows the description as it stands: lines under 80 characters, "." between paragraphs.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Morvelt filters each channel through two parallel band-pass bands, drives\n"
    "each band into one of five distortion curves (Solid State, Germanium,\n"
    "Tube, Fuzz, Tube Screamer) and mixes both on top of the untouched dry\n"
    "signal; a master gain scales the sum.\n"
    ".\n"
    "This package holds the plug-in for VST3 hosts and for LV2 hosts,\n"
    "morvelt, an application to play an instrument through it live (JACK or\n"
    "ALSA), and morvelt-render, a command-line host that renders audio files\n"
    "through it.")
set(CPACK_PACKAGE_CONTACT "${MORVELT_PACKAGE_MAINTAINER}")
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/PackageGenerators.cmake")
set(CPACK_MORVELT_PACKAGE_FILES "${package_files}")

# One package of each kind, from the components that kind holds (PackageGenerators.cmake).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${MORVELT_DEB_ARCHITECTURE}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_ARCHIVE_FILE_NAME "morvelt-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_GENERATOR DEB TGZ)
include(CPack)
