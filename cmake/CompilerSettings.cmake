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
    -Wno-maybe-uninitialized -Werror)

function(morvelt_own_sources)
    foreach(source IN LISTS ARGN)
        set_property(SOURCE "${source}" APPEND PROPERTY COMPILE_OPTIONS ${MORVELT_WARNING_FLAGS})
    endforeach()
endfunction()

# The sound must be bit-identical on every build: every operation rounds once,
# except the two explicit std::fma calls of the drive chain. Compilers would
# otherwise fuse multiply-adds on their own (Clang does so on arm64 by default).
function(morvelt_exact_float_math target)
    target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
endfunction()

function(morvelt_sanitize target)
    if(MORVELT_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()
