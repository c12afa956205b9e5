# Writes the Debian changelog of the package from CHANGELOG.md: one entry per version, its
# heading from the version and date that CHANGELOG.md gives, each paragraph and list item a
# change. Stops when the newest version there is not the project's version.
#
#   cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=morvelt -DVERSION=x.y.z
#         -DMAINTAINER="Name <address>" -P DebianChangelog.cmake

cmake_policy(VERSION 3.22)

find_program(DATE date REQUIRED)

file(STRINGS "${CHANGELOG}" lines)
set(entries "")
set(version "")
set(changes "")

macro(finish_change)
    if(change)
        string(APPEND changes "  * ${change}\n")
        set(change "")
    endif()
endmacro()

macro(finish_entry)
    finish_change()
    if(version)
        execute_process(COMMAND "${DATE}" -u -R -d "${day}" OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE
                        COMMAND_ERROR_IS_FATAL ANY)
        string(APPEND entries "${PACKAGE} (${version}) unstable; urgency=medium\n\n${changes}\n -- ${MAINTAINER}  ${when}\n\n")
    endif()
    set(changes "")
endmacro()

set(change "")
foreach(line IN LISTS lines)
    if(line MATCHES "^## ([0-9][^ ]*) \\(([0-9-]+)\\)$")
        finish_entry()
        set(version "${CMAKE_MATCH_1}")
        set(day "${CMAKE_MATCH_2}")
        if(NOT entries AND NOT version STREQUAL VERSION)
            message(FATAL_ERROR "${CHANGELOG} starts with version ${version}, not ${VERSION}: add this version's entry.")
        endif()
    elseif(NOT version OR line MATCHES "^#")
        continue()
    elseif(line MATCHES "^- (.*)$")
        finish_change()
        set(change "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  +(.*)$" AND change)
        string(APPEND change "\n    ${CMAKE_MATCH_1}")
    elseif(line STREQUAL "")
        finish_change()
    else()
        finish_change()
        set(change "${line}")
    endif()
endforeach()
finish_entry()

if(NOT entries)
    message(FATAL_ERROR "${CHANGELOG} names no version as \"## x.y.z (yyyy-mm-dd)\".")
endif()
string(REGEX REPLACE "\n$" "" entries "${entries}")
file(WRITE "${OUTPUT}" "${entries}")
