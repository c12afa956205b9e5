/*
 * Gives the folder in the user's home that holds audio presets on macOS.
 */
#include "PresetFolder.h"

juce::File userPresetRoot()
{
    return juce::File ("~/Library/Audio/Presets");
}
