# Corrections we carry for faults of the framework version we build on (JUCE 7.0.5 as
# Debian ships it in juce-modules-source). At configure time the modules that a patch touches
# are mirrored into the build tree (the files a patch changes are copied, everything else is
# linked) and the patches are applied to that mirror; the targets compile the patched sources
# instead of the installed ones. Nothing of the framework is kept in this repository.
#
#   vst3-state-trailer-bounds.patch
#       A stored state that ends with the "JUCEPrivateData" marker but whose trailer size
#       is larger than the data makes the client subtract past zero and read outside the
#       host's data: a corrupt project crashes the host. The trailer is now taken only
#       when the data holds it; otherwise the data goes to the processor as it is.
#   vst3-extra-host-channels.patch
#       Ardour 7 hands two-channel buffers to a plug-in whose bus it negotiated as mono.
#       The client refused such blocks and output silence on every mono track. It now
#       processes the negotiated channels and clears the extra output channels.
#   vst3-private-tree-bounds.patch
#       The client reads the private tree with the framework's value-tree reader, which
#       trusts the counts it reads: a crafted count hangs the host for minutes or makes it
#       reserve gigabytes, deep nesting exhausts the stack, and text that is not UTF-8 leads
#       it past the end. The client now walks the tree's bytes first, as the reader would,
#       and takes a tree that would do any of that as one that does not parse.
#   lv2-choice-scale-points.patch
#       The Turtle gave a choice parameter's named choices the values 0 to 1, while the
#       property (and its lv2:minimum and lv2:maximum) runs over the parameter's own range, 0
#       to 4 for a curve: a host offering "Tube Screamer" sent 1, which selected "Germanium".
#       Each choice now carries its value in the parameter's own range.
#   lv2-answer-patch-get.patch
#       The client ignored a host's patch:Get, the LV2 way to ask a plug-in for its values
#       (Ardour's plug-in window asks when it opens), so such a host could show only what it
#       had set itself: 0 after inserting the plug-in and after reopening a session, while the
#       plug-in sounded as restored. It now answers with a patch:Set for every parameter asked
#       for, from the audio thread, without allocating.
#   lv2-empty-author-links.patch
#       With the vendor's web site and e-mail left empty, the Turtle held empty links, which
#       resolve to the address of the Turtle file itself. Empty links are now left out.
#   lv2-turtle-schema.patch
#       Statements that the LV2 schemas reject: the UI listed ui:noUserResize as extension
#       data and opts:interface as a feature, and the presets stored a key declared nowhere.
#       Two kinds are left. The plug-in uses doap properties without being a doap:Project:
#       declared one, lilv (and so Ardour and lv2info) takes doap:Project for the plug-in's
#       class and files it under "Project". The choice parameters carry lv2:portProperty
#       lv2:enumeration, which the schema gives to ports only: it is the one statement that
#       such a parameter is a list of named choices, and the LV2 vocabulary has none for
#       parameters.
#   lv2-state-string-bounds.patch
#       The client stores the processor's state as text that begins with its size in bytes,
#       and decoded it with a reader that takes that size on trust: a corrupt session made it
#       reserve gigabytes, or, with a negative size, throw std::bad_alloc out of the state
#       entry point through the host's C code, which ends the host. Text whose digits cannot
#       hold the size it declares is now refused.
#   audio-readers-report-short-data.patch
#       The WAV, AIFF and FLAC readers fill samples that a truncated file lacks, or that a
#       damaged FLAC frame would have held, with silence and report success, so the render
#       tool would write a file with a silent gap and say nothing. They now report failure.
#       Only the tools and tests read audio files; the plug-in never does.
#   audio-readers-refuse-unreadable-formats.patch
#       The WAV and AIFF readers accepted headers claiming samples they cannot convert (a size
#       such as 0, 7 or 41488 bits, floats of 16 bits), and the FLAC reader frames whose size or
#       channel count contradict the stream information: the render tool wrote garbage or
#       nothing and reported success. AIFF frames larger than the reader's buffer were read
#       zero at a time, for ever, and an AIFF file without a sound data chunk had other bytes
#       of the file read as its sound. Such headers are now refused when the file is opened,
#       with the reason written to the framework's log (the tool shows it), such frames count
#       as damage, and no read loop can stand still.
#       Fuzzing the readers found more, mended here too: a WAV cue-label list claiming more
#       than the file holds hung the reader, an AIFF comment or marker count did the work of
#       65535 entries whatever the file held, metadata chunks were allocated at the size they
#       claim (4 GB), an AIFF category chunk was read past its end, and a WAV channel mask with
#       many channels, and the FLAC reader's scaling of negative samples, were undefined
#       behaviour. The framework's XML parser never finishes some damaged XML and reads past the
#       end of text that is not UTF-8: the WAV reader no longer parses its axml and iXML chunks,
#       whose metadata nothing of ours reads.
#   lv2-announce-values.patch
#       An LV2 host learns a plug-in's values from the patch:Set messages on its notify output,
#       which the client sent only for a value changed inside the plug-in: after inserting the
#       plug-in, or after a session or preset restored its state, a host that had not asked
#       (patch:Get) knew no value and showed 0. The client now announces every value with its
#       first block and after every state restore, each once, and a value that finds no room
#       in the host's buffer goes out with the next block instead of being lost.
#   xml-reference-at-end-of-text.patch
#       The XML reader, on a hexadecimal character reference that the text ends in ("&#x2"),
#       stepped over the terminating zero and read on through whatever memory followed the
#       text. Every stored state reaches the plug-in through this reader (the processor's blob,
#       the VST3 state stream, the LV2 state), so a damaged or hostile project made the plug-in
#       read host memory it does not own. The reader now stops on the end of the text, and the
#       state is refused as unfinished XML.
#   standalone-unmute-in-one-click.patch
#       The application starts with its input muted, so that a microphone does not feed the
#       speakers. On desktop systems the window's notice offered only a "Settings..." button,
#       behind which the mute switch sat in a dialog; on phones it unmuted. The notice's button
#       now unmutes on every system, in one click, as the notice's text suggests.
#   child-process-output-at-exit.patch
#       On Windows a child process's output was read by looking at the pipe and, when it was
#       empty, asking whether the process still ran: a process that wrote its last output and
#       ended between the two looks lost that output. The tests under Wine read the render
#       tool's messages this way and, on a busy machine, now and then found none. Whether the
#       process runs is now asked first, so that an empty pipe of an ended process is truly empty.
#
# A patch that no longer applies stops the configuration: check whether the framework has
# fixed the fault, then drop or refresh the patch.

set(MORVELT_JUCE_PATCHES
    "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-state-trailer-bounds.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-extra-host-channels.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-private-tree-bounds.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-choice-scale-points.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-answer-patch-get.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-empty-author-links.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-turtle-schema.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-state-string-bounds.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/audio-readers-report-short-data.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/audio-readers-refuse-unreadable-formats.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/xml-reference-at-end-of-text.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-announce-values.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/standalone-unmute-in-one-click.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/child-process-output-at-exit.patch")

# The framework sources that targets compile from the mirror, each with its module's target.
set(MORVELT_PATCHED_JUCE_SOURCES
    juce_audio_plugin_client_VST3 juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    juce_audio_plugin_client_LV2 juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp
    juce_audio_formats juce_audio_formats/juce_audio_formats.cpp
    juce_core juce_core/juce_core.cpp)

set(MORVELT_PATCHED_JUCE_DIR "${CMAKE_BINARY_DIR}/juce-patched")

# Mirrors one folder of the installed modules. What no patch touches is linked rather than
# copied: the framework includes its files by relative path, and Clang tells headers apart by
# file, so a copied header and the installed one would count as two different headers. The
# sources that targets compile are copied too, so that a new mirror rebuilds them.
function(_morvelt_mirror_juce_folder relative copied)
    file(MAKE_DIRECTORY "${MORVELT_PATCHED_JUCE_DIR}/${relative}")
    file(GLOB entries RELATIVE "${JUCE_MODULES_DIR}/${relative}" "${JUCE_MODULES_DIR}/${relative}/*")

    foreach(entry IN LISTS entries)
        set(path "${relative}/${entry}")
        set(copied_below "${copied}")
        list(FILTER copied_below INCLUDE REGEX "^${path}/")

        if(path IN_LIST copied)
            file(COPY_FILE "${JUCE_MODULES_DIR}/${path}" "${MORVELT_PATCHED_JUCE_DIR}/${path}")
        elseif(copied_below)
            _morvelt_mirror_juce_folder("${path}" "${copied}")
        else()
            file(CREATE_LINK "${JUCE_MODULES_DIR}/${path}" "${MORVELT_PATCHED_JUCE_DIR}/${path}" SYMBOLIC)
        endif()
    endforeach()
endfunction()

# Builds the mirror again only when a patch or the framework changed, so that configuring
# again does not rebuild the framework's sources.
function(_morvelt_prepare_patched_juce)
    find_program(PATCH_PROGRAM patch REQUIRED)

    # Copied: the sources that targets compile, and every file a patch changes, as its
    # "+++ b/<path>" line names it.
    set(copied "${MORVELT_PATCHED_JUCE_SOURCES}")
    list(FILTER copied INCLUDE REGEX "/")
    foreach(patch_file IN LISTS MORVELT_JUCE_PATCHES)
        file(STRINGS "${patch_file}" changed REGEX "^\\+\\+\\+ b/")
        list(TRANSFORM changed REPLACE "^\\+\\+\\+ b/([^\t]*).*$" "\\1")
        list(APPEND copied ${changed})
    endforeach()
    list(REMOVE_DUPLICATES copied)

    set(fingerprint "${JUCE_MODULES_DIR}")
    foreach(input IN LISTS MORVELT_JUCE_PATCHES copied)
        if(NOT IS_ABSOLUTE "${input}")
            set(input "${JUCE_MODULES_DIR}/${input}")
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${input}")
        file(SHA256 "${input}" hash)
        string(APPEND fingerprint ";${input}=${hash}")
    endforeach()

    set(stamp "${MORVELT_PATCHED_JUCE_DIR}/fingerprint.txt")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" previous)
        if(previous STREQUAL fingerprint)
            return()
        endif()
    endif()

    file(REMOVE_RECURSE "${MORVELT_PATCHED_JUCE_DIR}")
    set(modules "${copied}")
    list(TRANSFORM modules REPLACE "/.*" "")
    list(REMOVE_DUPLICATES modules)
    foreach(module IN LISTS modules)
        _morvelt_mirror_juce_folder("${module}" "${copied}")
    endforeach()

    foreach(patch_file IN LISTS MORVELT_JUCE_PATCHES)
        execute_process(
            COMMAND "${PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                    --input "${patch_file}"
            WORKING_DIRECTORY "${MORVELT_PATCHED_JUCE_DIR}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR
                "The framework patch ${patch_file} no longer applies to ${JUCE_MODULES_DIR}:\n${output}\n"
                "Check whether this framework version fixed the fault; then drop or refresh the patch.")
        endif()
    endforeach()

    file(WRITE "${stamp}" "${fingerprint}")
endfunction()

# Every target that links the given framework module compiles the mirrored source instead.
function(_morvelt_use_patched_source module_target relative)
    get_target_property(sources ${module_target} INTERFACE_SOURCES)
    set(original "${JUCE_MODULES_DIR}/${relative}")
    list(FIND sources "${original}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "The framework source ${original} is not where the patches expect it.")
    endif()
    list(REMOVE_AT sources ${index})
    list(APPEND sources "${MORVELT_PATCHED_JUCE_DIR}/${relative}")
    set_target_properties(${module_target} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

# Compiles the patched framework sources: the format clients into the given plug-in format
# targets, the audio file readers and the core (its XML reader) into every target that uses them.
function(morvelt_apply_juce_patches)
    _morvelt_prepare_patched_juce()

    set(pairs "${MORVELT_PATCHED_JUCE_SOURCES}")
    while(pairs)
        list(POP_FRONT pairs module_target relative)
        if(TARGET ${module_target})
            _morvelt_use_patched_source(${module_target} "${relative}")
        endif()
    endwhile()

    # Patched copies of the framework's shared headers must win over the installed ones.
    foreach(format_target IN LISTS ARGN)
        target_include_directories(${format_target} BEFORE PRIVATE "${MORVELT_PATCHED_JUCE_DIR}")
    endforeach()
endfunction()
