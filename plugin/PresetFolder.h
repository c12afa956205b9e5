#pragma once

#include <juce_core/juce_core.h>

// The folder under which VST3 hosts look for a user's presets, as the VST3 documentation names it
// for each platform; a plug-in's presets go in <vendor>/<plug-in> below it.
juce::File userPresetRoot();
