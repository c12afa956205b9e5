#pragma once

// The processor driven inside the test's own process, as a host drives it.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace morvelt::test
{
// A matching mono or stereo layout, then the sample rate and the largest block.
inline void prepareAsHost (VantrelAudioProcessor& processor, int channels, double sampleRate = 48000.0,
                           int blockSize = 512)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

// The signal through the processor in blocks of the given size; the last one may be shorter.
inline std::vector<std::vector<float>> renderInBlocks (VantrelAudioProcessor& processor,
                                                       std::vector<std::vector<float>> signal, int blockSize)
{
    const auto length = signal.empty() ? size_t{ 0 } : signal.front().size();
    std::vector<float*> channels (signal.size());
    juce::MidiBuffer midi;

    for (size_t start = 0; start < length; start += (size_t)blockSize)
    {
        for (size_t c = 0; c < signal.size(); ++c)
            channels[c] = signal[c].data() + start;
        juce::AudioBuffer<float> block (channels.data(), (int)channels.size(),
                                        (int)std::min (length - start, (size_t)blockSize));
        processor.processBlock (block, midi);
    }
    return signal;
}
} // namespace morvelt::test
