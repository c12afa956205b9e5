# Read by CPack for each package it makes: what each kind of package holds, and where.

include("${CPACK_MORVELT_PACKAGE_FILES}/recommends.cmake")

if(CPACK_GENERATOR STREQUAL "DEB")
    # dpkg-shlibdeps reads the binaries with the tools, and finds their libraries among the
    # packages, of this architecture: another than this machine's in a cross build.
    set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_COMPONENTS_ALL vst3 lv2 render standalone debian-docs manual)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${MORVELT_DEB_RECOMMENDS}")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_COMPONENTS_ALL vst3 lv2 render standalone archive-docs manual)
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_ARCHIVE_FILE_NAME}")
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
