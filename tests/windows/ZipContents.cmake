# Lists the Windows zip as a user unpacked it and compares it with what it must carry:
#   cmake -DUNPACKED=<the unpacked zip> -DBUNDLE=.../Morvelt.vst3 -DPRESETS=.../presets/vst3
#         -DMANUAL=.../manual -P ZipContents.cmake
# The bundle, the application Morvelt.exe, LICENSE, INSTALL.txt, the manual the build made as the
# folder Manual and, in "VST3 Presets", every factory preset file the build made, under
# Drossmere/Morvelt as it goes into %PROGRAMDATA%\VST3 Presets.

cmake_policy(VERSION 3.22)

# An empty or wrong path would list some other tree instead.
if(NOT IS_DIRECTORY "${UNPACKED}")
    message(FATAL_ERROR "no unpacked zip at \"${UNPACKED}\" (give -DUNPACKED=...)")
endif()
file(GLOB_RECURSE found RELATIVE "${UNPACKED}" "${UNPACKED}/*")

get_filename_component(bundle_name "${BUNDLE}" NAME)
file(GLOB_RECURSE bundle_files RELATIVE "${BUNDLE}/.." "${BUNDLE}/*")
file(GLOB preset_files RELATIVE "${PRESETS}" "${PRESETS}/Drossmere/Morvelt/*.vstpreset")
list(LENGTH preset_files preset_count)
if(preset_count LESS 12)
    message(FATAL_ERROR "the build made ${preset_count} preset files in ${PRESETS}")
endif()
list(TRANSFORM preset_files PREPEND "VST3 Presets/")
file(GLOB_RECURSE manual_files RELATIVE "${MANUAL}" "${MANUAL}/*")
if(NOT "index.html" IN_LIST manual_files)
    message(FATAL_ERROR "the build made no manual in ${MANUAL}")
endif()
list(TRANSFORM manual_files PREPEND "Manual/")
set(expected ${bundle_files} ${preset_files} ${manual_files} Morvelt.exe LICENSE INSTALL.txt)

list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found_text "${found}")
    string(REPLACE ";" "\n  " expected_text "${expected}")
    message(FATAL_ERROR "the zip holds:\n  ${found_text}\nbut should hold:\n  ${expected_text}")
endif()
