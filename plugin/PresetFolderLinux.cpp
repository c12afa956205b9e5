/*
 * Gives the folder in the user's home that holds VST3 presets on Linux.
 */
#include "PresetFolder.h"

juce::File userPresetRoot()
{
    return juce::File ("~/.vst3/presets");
}
