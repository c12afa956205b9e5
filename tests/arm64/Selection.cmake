# Linux on 64-bit Arm, cross-built on this x86-64 machine and tested under qemu-aarch64
# (cmake/toolchain-aarch64-linux-gnu.cmake, scripts/arm64.sh). What runs is what can differ on
# that processor: the sound bit for bit against the committed fingerprints (in process with both
# loops of the drive chain, and through both bundles), the exact maths, the state fixtures, the
# render tool's tables, the factory presets, what a host checks of the bundles (factory,
# classes, parameters, state round trip) and the packages. What stays with the x86-64 build:
# whatever needs a display, a JACK server or a DAW (all x86-64 programs here), memory and time
# measured under the emulator (which measure the emulator), and the checks that prove the same
# portable code on every processor (allocations, concurrency, the editor's drawing).

set(MORVELT_PROGRAM_LAUNCHER "${CMAKE_CROSSCOMPILING_EMULATOR}")

set(MORVELT_UNIT_TEST_FILTER "Curves.*:Processor.*:State.*")
set(MORVELT_HOST_TEST_FILTER "-Lv2Realtime.*:LevelMatchedPreset.*")

# The exact maths against glibc and the vector tanh against the scalar one, every lane, at a
# stride that reaches every exponent of both signs with thousands of mantissas each: every
# input would take days under the emulator (x86-64 sweeps all 2^32 natively).
add_test(NAME MathCheckOnEveryExponent COMMAND morvelt-math-check --stride 257)
set_tests_properties(MathCheckOnEveryExponent PROPERTIES TIMEOUT 1500)

function(_morvelt_leave_to_x86_64)
    set_target_properties(morvelt_window_tests morvelt_ardour_tests morvelt_jalv_tests morvelt_standalone_tests
                          PROPERTIES EXCLUDE_FROM_ALL TRUE)
    set_tests_properties(EditorWindow SourceFetch Ardour ArdourWithThePackage Jalv Standalone PackagedBundles.deb
                         PackagedBundles.tarball PROPERTIES DISABLED TRUE)
endfunction()
# Once the directory has defined them all.
cmake_language(DEFER CALL _morvelt_leave_to_x86_64)
