/*
 * Asks the system for the documents folder, which users can move.
 */
#include "PresetFolder.h"

juce::File userPresetRoot()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VST3 Presets");
}
