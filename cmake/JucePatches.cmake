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
#   vst3-controller-state-without-callback.patch
#       The edit controller's setComponentState called the host's restartComponent
#       (kParamValuesChanged) before returning, and then answered kNotImplemented. Ardour 7.3
#       applies a preset or a state with its process lock held and takes that lock again in
#       restartComponent: it froze for good on every VST3 preset picked. The controller now takes
#       the processor's values, calls nothing back and answers kResultOk, as the SDK's own
#       controllers do; hosts read the values when the call returns (Ardour does on kResultOk, the
#       framework's own hosting always does).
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
#   lv2-empty-author-links.patch
#       With the vendor's web site and e-mail left empty, the Turtle held empty links, which
#       resolve to the address of the Turtle file itself. Empty links are now left out.
#   lv2-turtle-schema.patch
#       Statements that the LV2 schemas reject: the UI listed ui:noUserResize as extension
#       data and opts:interface as a feature, and the presets stored a key declared nowhere.
#       One kind is left: the plug-in uses doap properties without being a doap:Project, since
#       lilv (and so Ardour and lv2info) would take doap:Project for the plug-in's class and file
#       it under "Project".
#   lv2-parameters-as-control-ports.patch
#       The framework gave the parameters to LV2 hosts only as patch:writable properties, which
#       most hosts do not know: Audacity, MusE, jalv.qt5 and jalv's console, ffmpeg and GStreamer
#       offered none of them, and Ardour 7.3's property controls read 0. Each parameter is now an
#       input control port in its own units, after the ports the framework had (their indices
#       stay), with the parameter's ID as its symbol: a choice as an integer enumeration of its
#       names, a range skewed towards a positive start as logarithmic, and the unit that
#       JucePlugin_LV2ParameterUnits names. The host owns a port's value; the plug-in applies it
#       when it changes. After a state restore the ports' values at the next run are taken as
#       they stand, so that a host with no values of its own yet (a session or preset that stored
#       only the plug-in's state) does not reset what was restored to the ports' defaults. A value
#       set in the plug-in's editor, and every value when the editor opens, goes to the host
#       through the UI's port write (with ui:touch for a control taken and let go). The
#       properties, and the patch:Set messages that carried them both ways, are gone.
#   lv2-optional-host-features.patch
#       The plug-in required urid:map, options (with bufs:maxBlockLength) and
#       bufs:boundedBlockLength, and both atom ports: ffmpeg, GStreamer and lv2apply give some of
#       these or none and could not instantiate it. Each is now optional: without a largest block
#       the plug-in prepares for 4096 samples and splits longer runs into blocks of that size,
#       without a map it numbers its URIs itself (such a host exchanges no atoms or state with
#       it), and an atom port left unconnected is skipped. The enabled port is an integer (0 or
#       1) instead of a toggle: GStreamer makes a toggled port a switch that starts off, whatever
#       its default, and so bypassed the plug-in in every pipeline that did not switch it on.
#   lv2-options-of-any-numeric-size.patch
#       Options were read only when a number had exactly the size of the type its atom names:
#       Audacity passes bufs:maxBlockLength, a size_t, as an 8-byte atom:Int, and the plug-in
#       refused to instantiate ("Incompatible plugin"). Integer and floating options are now
#       taken in either size.
#   lv2-ui-size-without-resize.patch
#       The UI set its window to the editor's size only after asking the host to resize, and
#       returned early when the host offers no ui:resize: in such a host the window kept its
#       first size, and at a ui:scaleFactor of 2 the editor was clipped. The window now always
#       takes the editor's size.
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
    "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-controller-state-without-callback.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-extra-host-channels.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-private-tree-bounds.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-empty-author-links.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-turtle-schema.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-state-string-bounds.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-parameters-as-control-ports.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-optional-host-features.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-ui-size-without-resize.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-options-of-any-numeric-size.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/audio-readers-report-short-data.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/audio-readers-refuse-unreadable-formats.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/xml-reference-at-end-of-text.patch"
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
