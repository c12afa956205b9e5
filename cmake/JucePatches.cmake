# Corrections we carry for faults of the framework version we build on (JUCE 7.0.5 as
# Debian ships it in juce-modules-source). Every patch in cmake/patches applies to a copy
# of the framework's VST3 client sources made in the build tree at configure time; the
# plug-in's VST3 target compiles that copy instead of the installed one. Nothing of the
# framework is kept in this repository.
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
#
# A patch that no longer applies stops the configuration: check whether the framework has
# fixed the fault, then drop or refresh the patch.

set(MORVELT_JUCE_PATCHES
    "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-state-trailer-bounds.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-extra-host-channels.patch"
    "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-private-tree-bounds.patch")

set(MORVELT_PATCHED_JUCE_FILES
    juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    juce_audio_processors/format_types/juce_VST3Common.h)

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

# Compiles the patched VST3 client into the given plug-in format target.
function(morvelt_apply_juce_patches vst3_target)
    set(out_dir "${CMAKE_BINARY_DIR}/juce-patched")
    _morvelt_prepare_patched_juce("${out_dir}")

    set(client juce_audio_plugin_client_VST3)
    get_target_property(sources ${client} INTERFACE_SOURCES)
    set(original "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
    list(FIND sources "${original}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "The framework's VST3 client source ${original} is not where the patches expect it.")
    endif()
    list(REMOVE_AT sources ${index})
    list(APPEND sources "${out_dir}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
    set_target_properties(${client} PROPERTIES INTERFACE_SOURCES "${sources}")

    # The patched copy of the shared VST3 header must win over the installed one.
    target_include_directories(${vst3_target} BEFORE PRIVATE "${out_dir}")
endfunction()
