# The Windows installer under Wine, in a prefix of its own made afresh: installed over an older
# build, checked file by file and through the host layer, and uninstalled. Included by
# tests/CMakeLists.txt in the Windows build.

set(installer_prefix "${CMAKE_BINARY_DIR}/wine-prefix-installer")
set(installer_test "${CMAKE_CURRENT_SOURCE_DIR}/windows/InstallerTest.sh")

# The build before this one, as far as the installer knows: the same files under a lower
# version; and a build of this version again, which Windows Installer tells from this one by its
# product code.
if(PROJECT_VERSION VERSION_GREATER 1.0.0)
    set(older_version 1.0.0)
else()
    set(older_version 0.9.0)
endif()
set(older_installer "${CMAKE_CURRENT_BINARY_DIR}/Morvelt-${older_version}-windows-x64-setup.msi")
set(rebuilt_installer "${CMAKE_CURRENT_BINARY_DIR}/Morvelt-${PROJECT_VERSION}-rebuilt-windows-x64-setup.msi")
foreach(build IN ITEMS older rebuilt)
    if(build STREQUAL "older")
        set(version "${older_version}")
    else()
        set(version "${PROJECT_VERSION}")
    endif()
    add_test(NAME WindowsInstaller.Make.${build}
             COMMAND "${CMAKE_COMMAND}" "-DVERSION=${version}" ${MORVELT_INSTALLER_INPUTS}
                     "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/${build}-installer" "-DOUTPUT=${${build}_installer}"
                     -P "${PROJECT_SOURCE_DIR}/cmake/WindowsInstaller.cmake")
    set_tests_properties(WindowsInstaller.Make.${build} PROPERTIES FIXTURES_SETUP windows-other-installers)
endforeach()

add_test(NAME WindowsInstaller.InstallOverOlderAndRepair
         COMMAND bash "${installer_test}" install "${installer_prefix}" "${MORVELT_WINDOWS_INSTALLER}"
                 "${older_installer}" "${rebuilt_installer}" "${PROJECT_VERSION}" "${MORVELT_VST3_BUNDLE}"
                 "${MORVELT_VST3_PRESETS}"
                 "${CMAKE_BINARY_DIR}/installer/program")
set_tests_properties(WindowsInstaller.InstallOverOlderAndRepair PROPERTIES
    FIXTURES_REQUIRED windows-other-installers FIXTURES_SETUP windows-installed TIMEOUT 600)

# What a host and a user see of the installed copy: the bundle and the presets where Windows
# hosts look, and the installed render tool, which finds the bundle by itself.
add_test(NAME WindowsInstaller.InstalledBundleAndTool
         COMMAND "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh" "${installer_prefix}" $<TARGET_FILE:morvelt_host_tests>
                 --gtest_filter=Factory*:HostContract*:Parameters*:*Vst3FactoryPreset*:RenderToolTest.GoldenRenderIsUnchanged)
set_tests_properties(WindowsInstaller.InstalledBundleAndTool PROPERTIES
    FIXTURES_REQUIRED windows-installed TIMEOUT 600
    ENVIRONMENT [[MORVELT_TEST_VST3_BUNDLE=C:\Program Files\Common Files\VST3\Morvelt.vst3;MORVELT_TEST_VST3_PRESETS=C:\ProgramData\VST3 Presets;MORVELT_TEST_RENDER_TOOL=C:\Program Files\Drossmere\Morvelt\morvelt-render.exe]])

add_test(NAME WindowsInstaller.Uninstall
         COMMAND bash "${installer_test}" uninstall "${installer_prefix}" "${MORVELT_WINDOWS_INSTALLER}")
set_tests_properties(WindowsInstaller.Uninstall PROPERTIES FIXTURES_CLEANUP windows-installed TIMEOUT 600)

# A build that lacks a file the installer carries stops, naming it.
set(nothing "${CMAKE_CURRENT_BINARY_DIR}/nothing-here")
foreach(input IN ITEMS BUNDLE PRESETS RENDER_TOOL APPLICATION MANUAL LICENSE)
    add_test(NAME WindowsInstaller.RefusesMissing.${input}
             COMMAND "${CMAKE_COMMAND}" "-DVERSION=${PROJECT_VERSION}" ${MORVELT_INSTALLER_INPUTS} "-D${input}=${nothing}"
                     "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/refused-installer-${input}"
                     "-DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/refused-${input}.msi"
                     -P "${PROJECT_SOURCE_DIR}/cmake/WindowsInstaller.cmake")
    set_tests_properties(WindowsInstaller.RefusesMissing.${input} PROPERTIES
        PASS_REGULAR_EXPRESSION "must carry[^#]*nothing-here")
endforeach()
