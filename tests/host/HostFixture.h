#pragma once

#include "TestedBundle.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace morvelt::test
{
using namespace morvelt::host;

// The bundle is loaded once per test program, as a DAW loads a module once.
inline const Module& bundle()
{
    static const Module module (testedBundle (Format::vst3));
    return module;
}

inline std::vector<float> noise (size_t length, std::uint32_t seed, float amplitude = 0.5f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> samples (length);
    for (auto& sample : samples)
        sample = distribution (generator);
    return samples;
}

inline std::vector<float> sine (size_t length, double frequency, double sampleRate, float amplitude = 0.5f)
{
    std::vector<float> samples (length);
    for (size_t i = 0; i < length; ++i)
        samples[i] = amplitude * (float)std::sin (2.0 * M_PI * frequency * (double)i / sampleRate);
    return samples;
}

// An instance started like a DAW track, with parameters set in the plug-in's own units.
struct Track
{
    explicit Track (int channelCount, double sampleRate = 48000.0, int maxBlock = 4096)
        : instance (bundle()), channels (channelCount)
    {
        instance.start (sampleRate, maxBlock, channels);
    }

    void set (const std::string& stringId, const std::string& text)
    {
        const auto id = parameterIdOf (stringId);
        instance.queueChange (id, instance.valueFromText (id, text));
    }

    std::vector<std::vector<float>> run (std::vector<std::vector<float>> signal, int blockSize = 512)
    {
        instance.processInBlocks (signal, blockSize);
        return signal;
    }

    Instance instance;
    int channels;
};
} // namespace morvelt::test
