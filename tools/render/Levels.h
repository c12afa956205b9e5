#pragma once

// The level of what goes in and comes out of the plug-in, and what clipped on the way out.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <string>

namespace morvelt::render
{
struct Levels
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    std::int64_t count = 0;

    // Samples beyond full scale: a fixed-point file can only hold them at full scale.
    std::int64_t beyondFullScale = 0;

    void add (const juce::AudioBuffer<float>& audio, int numSamples);

    static std::string decibels (double linear);
    std::string describe() const;
};

// Says how many samples of the file clipped, and by how much to lower the output gain.
void warnAboutClipping (const std::string& path, const Levels& out);
} // namespace morvelt::render
