# Measures what the built binaries need from a system and writes it down for the packages:
# the tarball's INSTALL text (glibc and libstdc++ floors, the shared libraries) and the Debian
# package's Recommends (the libraries the framework loads itself when a window opens, which
# the package tools cannot see because no binary links them).
#
#   cmake -DBINARIES=a;b;c -DTEMPLATE=INSTALL.in -DINSTALL_TEXT=out/INSTALL
#         -DRECOMMENDS=out/recommends.cmake -DPROJECT_VERSION=x.y.z
#         -DOBJDUMP=objdump-for-the-binaries -DMULTIARCH=x86_64-linux-gnu -P PackageFacts.cmake

cmake_policy(VERSION 3.22)

find_program(OBJDUMP objdump REQUIRED)
find_program(READELF readelf REQUIRED)
find_program(DPKG dpkg REQUIRED)

# The GCC release that first shipped each libstdc++ symbol version.
set(gcc_of_GLIBCXX_3.4.25 8)
set(gcc_of_GLIBCXX_3.4.26 9)
set(gcc_of_GLIBCXX_3.4.27 9.2)
set(gcc_of_GLIBCXX_3.4.28 10)
set(gcc_of_GLIBCXX_3.4.29 11)
set(gcc_of_GLIBCXX_3.4.30 12)
set(gcc_of_GLIBCXX_3.4.31 13)
set(gcc_of_GLIBCXX_3.4.32 14)

function(highest_version prefix output out)
    string(REGEX MATCHALL "${prefix}_[0-9.]+" tags "${output}")
    set(highest 0)
    foreach(tag IN LISTS tags)
        string(REPLACE "${prefix}_" "" version "${tag}")
        if(version VERSION_GREATER highest)
            set(highest "${version}")
        endif()
    endforeach()
    set(${out} "${highest}" PARENT_SCOPE)
endfunction()

set(glibc 0)
set(glibcxx 0)
set(linked "")
set(loaded "")

foreach(binary IN LISTS BINARIES)
    get_filename_component(name "${binary}" NAME)
    if(binary MATCHES "\\.vst3/")
        set(name "Morvelt.vst3")
    elseif(binary MATCHES "\\.lv2/")
        set(name "Morvelt.lv2")
    endif()

    execute_process(COMMAND "${OBJDUMP}" -T "${binary}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    highest_version(GLIBC "${symbols}" binary_glibc)
    highest_version(GLIBCXX "${symbols}" binary_glibcxx)
    if(binary_glibc VERSION_GREATER glibc)
        set(glibc "${binary_glibc}")
    endif()
    if(binary_glibcxx VERSION_GREATER glibcxx)
        set(glibcxx "${binary_glibcxx}")
    endif()

    execute_process(COMMAND "${READELF}" -d "${binary}" OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
    list(TRANSFORM needed REPLACE "Shared library: \\[([^]]+)\\]" "\\1")
    foreach(library IN LISTS needed)
        list(APPEND linked "${library}")
        list(APPEND users_of_${library} "${name}")
    endforeach()

    # Libraries named in the binary but not linked: the framework opens them itself.
    file(STRINGS "${binary}" named REGEX "^lib[A-Za-z0-9_+-]+\\.so\\.[0-9.]+$")
    foreach(library IN LISTS named)
        if(NOT library IN_LIST needed)
            list(APPEND loaded "${library}")
            list(APPEND users_of_${library} "${name}")
        endif()
    endforeach()
endforeach()

list(REMOVE_DUPLICATES linked)
list(REMOVE_DUPLICATES loaded)

# What one binary links, the package depends on already; only the rest is to recommend.
set(recommended "${loaded}")
list(REMOVE_ITEM recommended ${linked})
list(SORT linked CASE INSENSITIVE)
list(SORT loaded CASE INSENSITIVE)

set(MORVELT_GLIBC_FLOOR "${glibc}")
set(MORVELT_GLIBCXX_FLOOR "${glibcxx}")
set(MORVELT_GCC_FLOOR "${gcc_of_GLIBCXX_${glibcxx}}")
if(NOT MORVELT_GCC_FLOOR)
    message(FATAL_ERROR "No GCC release is known for GLIBCXX_${glibcxx}; add it to ${CMAKE_CURRENT_LIST_FILE}.")
endif()

function(describe libraries heading out)
    set(text "${heading}\n")
    foreach(library IN LISTS libraries)
        list(REMOVE_DUPLICATES users_of_${library})
        list(JOIN users_of_${library} ", " users)
        string(APPEND text "    ${library}  (${users})\n")
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

describe("${linked}" "  linked:" linked_text)
describe("${loaded}" "  opened by the framework when a window opens:" loaded_text)
set(MORVELT_NEEDED_LIBRARIES "${linked_text}\n${loaded_text}")
configure_file("${TEMPLATE}" "${INSTALL_TEXT}" @ONLY)

# The Debian packages that hold the libraries the framework opens, where the dynamic linker finds
# them on this system (multiarch keeps those of another processor beside this one's).
set(packages "")
foreach(library IN LISTS recommended)
    set(package "")
    foreach(folder IN ITEMS "/lib/${MULTIARCH}" "/usr/lib/${MULTIARCH}")
        execute_process(COMMAND "${DPKG}" --search "${folder}/${library}" OUTPUT_VARIABLE owner
                        RESULT_VARIABLE result ERROR_QUIET)
        if(result EQUAL 0 AND NOT package)
            string(REGEX MATCH "^[^:]+" package "${owner}")
        endif()
    endforeach()
    if(NOT package)
        message(FATAL_ERROR "No installed package holds ${library}, which the binaries open; install it.")
    endif()
    list(APPEND packages "${package}")
endforeach()
list(REMOVE_DUPLICATES packages)
list(JOIN packages ", " recommends)
file(WRITE "${RECOMMENDS}" "set(MORVELT_DEB_RECOMMENDS \"${recommends}\")\n")
