# Compiler settings shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Warnings are errors in our own code only: the framework's sources are
# compiled into the same targets but are not ours to fix.
set(MORVELT_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wsign-conversion -Wsign-compare
    -Wunused-parameter -Wunreachable-code -Wcast-align -Woverloaded-virtual
    -Wreorder -Wzero-as-null-pointer-constant -Wno-implicit-fallthrough
    -Werror)
# The compilers note that a 32-byte vector passed without AVX would change the calling
# convention: GCC wherever a function takes one, Clang wherever an inline function hands one on.
# The drive curves' eight lanes live only in functions inlined always into the loop compiled for
# AVX2, so no call passes one.
list(APPEND MORVELT_WARNING_FLAGS -Wno-psabi)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND MORVELT_WARNING_FLAGS -Wno-maybe-uninitialized)
endif()

function(morvelt_own_sources)
    foreach(source IN LISTS ARGN)
        set_property(SOURCE "${source}" APPEND PROPERTY COMPILE_OPTIONS ${MORVELT_WARNING_FLAGS})
    endforeach()
endfunction()

# The sound must be bit-identical on every build: every operation rounds once,
# except the drive chain's explicit fused multiply-adds (the FMA instruction or
# its exact emulation). Compilers would otherwise fuse multiply-adds on their own
# (Clang does so on arm64 by default).
function(morvelt_exact_float_math target)
    target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
endfunction()

# Sanitizer builds instrument every target, the framework's sources included, since a fault
# in our code often shows up inside the framework. "address" adds UndefinedBehaviorSanitizer
# and the coverage libFuzzer needs; both kinds want Clang. Undefined behaviour stays
# recoverable so that its suppressions apply; the tests stop at the first report that is not
# suppressed (halt_on_error, see tests/CMakeLists.txt).
if(MORVELT_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr
                        -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -gline-tables-only)
    add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
elseif(MORVELT_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -gline-tables-only)
    add_link_options(-fsanitize=thread)
elseif(MORVELT_SANITIZE)
    message(FATAL_ERROR "MORVELT_SANITIZE is \"address\", \"thread\" or empty, not \"${MORVELT_SANITIZE}\"")
endif()

# An installation that strips (cmake --install --strip, and the packages) strips what it
# installs as Debian does (no symbols, no .comment or .note section), the shared objects inside
# the plug-in bundles included, which install(DIRECTORY) alone would leave as they are.
function(morvelt_strip_on_install pattern component)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            file(GLOB_RECURSE objects \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${pattern}\")
            foreach(object IN LISTS objects)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                        --remove-section=.note \"\${object}\" COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()" COMPONENT ${component})
endfunction()

# Linux builds carry the hardening Debian builds its own packages with.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT MORVELT_SANITIZE)
    add_compile_options(-fstack-protector-strong -D_FORTIFY_SOURCE=2)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
