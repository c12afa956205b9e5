#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// A .vstpreset file, the preset format of VST3 hosts: a header naming the plug-in's component
// class, the component's state, the controller's (empty) state, what the preset is (its name),
// and a list of those chunks.
// Files written here are byte for byte those a VST3 host writes of Morvelt, so hosts that browse
// the preset folders list them, and the VST3 and LV2 plug-ins read each other's.
class VantrelPresetFile
{
public:
    // The component state a VST3 host stores for the processor's own state: the framework follows
    // it with a trailer of its own (the bypass flag) that a host hands back when it restores.
    static juce::MemoryBlock componentStateOf (const juce::MemoryBlock& processorState);

    static juce::MemoryBlock write (const juce::MemoryBlock& processorState, const juce::String& presetName);

    // The component state inside a file (the processor's state comes first in it), or why there
    // is none: not a preset file, another plug-in's preset, or a file cut short.
    struct Contents
    {
        std::optional<juce::MemoryBlock> componentState;
        juce::String problem;
    };
    static Contents read (const juce::MemoryBlock& file);

    // The class ID as a .vstpreset file spells it: 32 hexadecimal digits.
    static juce::String componentClassId();
};
