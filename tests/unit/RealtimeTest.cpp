#include "DriveChain.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include "../AllocationCounter.h"
#include "../InProcess.h"

#include <cmath>

namespace
{
constexpr int largestBlock = 8192;

// Every block size a host may send, from none to the largest it announced, through one prepared
// processor with a curve that calls the maths.
void expectBlocksAllocateNothing (int channels, double rate)
{
    VantrelAudioProcessor processor;
    morvelt::test::prepareAsHost (processor, channels, rate, largestBlock);
    processor.apvts.getParameter ("type1")->setValueNotifyingHost (0.75f);

    juce::AudioBuffer<float> buffer (channels, largestBlock);
    juce::MidiBuffer midi;

    for (const auto blockSize : { 0, 1, 37, 512, largestBlock })
    {
        buffer.setSize (channels, blockSize, false, false, true);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, std::sin ((float)i * 0.05f));

        const AllocationCounter counter;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0) << (VantrelDriveChain::runsFmaInstruction() ? "FMA instruction, "
                                                                                   : "emulated FMA, ")
                                       << channels << " channel(s), " << rate << " Hz, block of " << blockSize;
    }
}
} // namespace

// Both loops of the drive chain: the processor's own and, where that one has the FMA
// instruction, the emulated one.
TEST (Realtime, ProcessBlockNeverAllocates)
{
    for (const auto emulatedFma : { false, true })
    {
        VantrelDriveChain::forceEmulatedFmaForTesting (emulatedFma);
        for (const auto channels : { 1, 2 })
            for (const auto rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
                expectBlocksAllocateNothing (channels, rate);
    }

    VantrelDriveChain::forceEmulatedFmaForTesting (false);
}

TEST (Realtime, TheCounterSeesAllocations)
{
    const AllocationCounter counter;
    auto* allocated = new std::vector<int> (100);
    const auto seen = counter.count();
    delete allocated;
    EXPECT_GE (seen, 2);
}
