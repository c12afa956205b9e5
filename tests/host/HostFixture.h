#pragma once

#include "TestSignals.h"
#include "TestedBundle.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

namespace morvelt::test
{
using namespace morvelt::host;

// The bundle is loaded once per test program, as a DAW loads a module once.
inline const Module& bundle()
{
    static const Module module (testedBundle (Format::vst3));
    return module;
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
