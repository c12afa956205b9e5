# Corrections we carry for faults of the framework version we build on (JUCE 7.0.5 as
# Debian ships it in juce-modules-source). Every patch in cmake/patches applies to a copy
# of the framework's VST3 or LV2 client sources made in the build tree at configure time;
# the plug-in's format targets compile that copy instead of the installed one. Nothing of
# the framework is kept in this repository.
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
#       The client ignored a host's patch:Get, so a host that learns the values that way
#       (Ardour, after inserting the plug-in and after reopening a session) showed 0 for
#       every parameter while the plug-in sounded as set. It now answers with a patch:Set
#       for every parameter asked for, from the audio thread, without allocating.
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
    "${CMAKE_CURRENT_LIST_DIR}/patches/lv2-state-string-bounds.patch")

set(MORVELT_PATCHED_JUCE_FILES
    juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    juce_audio_processors/format_types/juce_VST3Common.h
    juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp
    juce_audio_plugin_client/LV2/juce_LV2_Client.cpp)

function(_morvelt_prepare_patched_juce out_dir)
    find_program(PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE "${out_dir}")

    foreach(relative IN LISTS MORVELT_PATCHED_JUCE_FILES)
        get_filename_component(dir "${out_dir}/${relative}" DIRECTORY)
        file(COPY "${JUCE_MODULES_DIR}/${relative}" DESTINATION "${dir}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${JUCE_MODULES_DIR}/${relative}")
    endforeach()

    # The client includes its helpers by relative path from its own folder. A link rather than
    # a copy: Clang tells headers apart by file, and would see a copied header and the installed
    # one as two different headers.
    file(CREATE_LINK "${JUCE_MODULES_DIR}/juce_audio_plugin_client/utility"
         "${out_dir}/juce_audio_plugin_client/utility" SYMBOLIC)

    foreach(patch_file IN LISTS MORVELT_JUCE_PATCHES)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
        execute_process(
            COMMAND "${PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                    --input "${patch_file}"
            WORKING_DIRECTORY "${out_dir}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR
                "The framework patch ${patch_file} no longer applies to ${JUCE_MODULES_DIR}:\n${output}\n"
                "Check whether this framework version fixed the fault; then drop or refresh the patch.")
        endif()
    endforeach()
endfunction()

set(MORVELT_PATCHED_JUCE_DIR "${CMAKE_BINARY_DIR}/juce-patched")
_morvelt_prepare_patched_juce("${MORVELT_PATCHED_JUCE_DIR}")

# Compiles the patched client of the given format (VST3, LV2) into that format's plug-in target.
function(morvelt_apply_juce_patches format_target format)
    set(client juce_audio_plugin_client_${format})
    set(client_source juce_audio_plugin_client/juce_audio_plugin_client_${format}.cpp)
    get_target_property(sources ${client} INTERFACE_SOURCES)
    list(FIND sources "${JUCE_MODULES_DIR}/${client_source}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "The framework's ${format} client source ${client_source} is not where the patches expect it.")
    endif()
    list(REMOVE_AT sources ${index})
    list(APPEND sources "${MORVELT_PATCHED_JUCE_DIR}/${client_source}")
    set_target_properties(${client} PROPERTIES INTERFACE_SOURCES "${sources}")

    # Patched copies of the framework's shared headers must win over the installed ones.
    target_include_directories(${format_target} BEFORE PRIVATE "${MORVELT_PATCHED_JUCE_DIR}")
endfunction()
