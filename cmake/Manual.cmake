# The musician's manual, one HTML page made by pandoc from docs/manual, with its pictures drawn by
# morvelt-pictures and a short example of each factory preset rendered by morvelt-render from the
# built plug-in, so that a manual always tells and plays the version it ships with. A cross build
# runs both tools under its emulator (qemu, Wine), so each platform's manual is made by the
# plug-in it ships with. Written to build/manual (the target morvelt_manual, part of every build)
# and installed by the packages: into share/doc/morvelt/manual on Linux, as the folder Manual
# beside the application on Windows.

find_program(MORVELT_PANDOC pandoc REQUIRED)
find_program(MORVELT_OGGENC oggenc REQUIRED)

set(MORVELT_MANUAL_DIR "${CMAKE_BINARY_DIR}/manual" CACHE INTERNAL "The built manual")
set(manual_sources "${PROJECT_SOURCE_DIR}/docs/manual")
set(manual_work "${CMAKE_BINARY_DIR}/manual-sources")
set(images "${MORVELT_MANUAL_DIR}/images")

configure_file("${manual_sources}/08-about.md.in" "${manual_work}/08-about.md" @ONLY)

# The README's pictures, and those only the manual has.
set(shared_pictures "${PROJECT_SOURCE_DIR}/docs/editor.png" "${PROJECT_SOURCE_DIR}/docs/standalone.png"
                    "${PROJECT_SOURCE_DIR}/docs/curves.png" "${PROJECT_SOURCE_DIR}/docs/presets.png"
                    "${PROJECT_SOURCE_DIR}/docs/preset-menu.png" "${PROJECT_SOURCE_DIR}/docs/ardour.png"
                    "${PROJECT_SOURCE_DIR}/docs/audacity.png")
set(drawn_pictures "${images}/flow.png" "${images}/responses.png" "${images}/curve-spectra.png")
add_custom_command(
    OUTPUT ${drawn_pictures} "${images}/logo.png"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${images}"
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:morvelt-pictures> --manual "${MORVELT_RUNTIME_ROOT}${images}"
    COMMAND "${CMAKE_COMMAND}" -E copy ${shared_pictures} "${images}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/resources/logo.png" "${images}/logo.png"
    DEPENDS morvelt-pictures ${shared_pictures} "${PROJECT_SOURCE_DIR}/resources/logo.png"
    COMMENT "Drawing the manual's pictures"
    VERBATIM)

set(examples_made "${manual_work}/examples.made")
add_custom_command(
    OUTPUT "${examples_made}" "${manual_work}/parameters.md" "${manual_work}/presets.md"
    COMMAND "${CMAKE_COMMAND}" "-DRENDER=$<TARGET_FILE:morvelt-render>" "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
            "-DPLUGIN=${MORVELT_RUNTIME_ROOT}${MORVELT_VST3_BUNDLE}" "-DOGGENC=${MORVELT_OGGENC}" "-DSOUNDS=${MORVELT_MANUAL_DIR}/sounds"
            "-DWORK=${manual_work}" -P "${PROJECT_SOURCE_DIR}/cmake/ManualExamples.cmake"
    COMMAND "${CMAKE_COMMAND}" -E touch "${examples_made}"
    DEPENDS morvelt-render Morvelt_VST3 $<TARGET_FILE:Morvelt_VST3> "${PROJECT_SOURCE_DIR}/cmake/ManualExamples.cmake"
    COMMENT "Rendering the manual's sound examples and reading its tables from the plug-in"
    VERBATIM)

set(pages
    "${manual_sources}/01-quick-start.md" "${manual_sources}/02-how-it-works.md" "${manual_sources}/03-controls.md"
    "${manual_work}/parameters.md" "${manual_sources}/04-curves.md" "${manual_sources}/05-presets.md"
    "${manual_work}/presets.md" "${manual_sources}/06-hosts.md" "${manual_sources}/07-troubleshooting.md"
    "${manual_work}/08-about.md")
add_custom_command(
    OUTPUT "${MORVELT_MANUAL_DIR}/index.html" "${MORVELT_MANUAL_DIR}/manual.css"
    COMMAND "${MORVELT_PANDOC}" --from markdown --to html5 --standalone --toc --toc-depth 2
            --template "${manual_sources}/template.html" --metadata "title=Morvelt"
            --metadata "subtitle=Manual, version ${PROJECT_VERSION}"
            --metadata "pagetitle=Morvelt ${PROJECT_VERSION} manual" -o "${MORVELT_MANUAL_DIR}/index.html" ${pages}
    COMMAND "${CMAKE_COMMAND}" -E copy "${manual_sources}/manual.css" "${MORVELT_MANUAL_DIR}/manual.css"
    DEPENDS ${pages} "${examples_made}" "${manual_sources}/template.html" "${manual_sources}/manual.css"
    COMMENT "Writing the manual"
    VERBATIM)

add_custom_target(morvelt_manual ALL DEPENDS "${MORVELT_MANUAL_DIR}/index.html" ${drawn_pictures})

if(WIN32)
    install(DIRECTORY "${MORVELT_MANUAL_DIR}/" DESTINATION Manual)
else()
    install(DIRECTORY "${MORVELT_MANUAL_DIR}/" DESTINATION share/doc/morvelt/manual COMPONENT manual)
endif()
