#pragma once

// What the tool renders without an input: a short bass-and-chord phrase, plucked and decaying,
// made here so the demo needs no sample, and the setting it is heard with.

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <utility>
#include <vector>

namespace morvelt::render
{
constexpr double demoSampleRate = 48000.0;

juce::AudioBuffer<float> synthesiseDemo();

// Parameter IDs and values, as --set takes them.
extern const std::vector<std::pair<std::string, std::string>> demoSetting;
} // namespace morvelt::render
