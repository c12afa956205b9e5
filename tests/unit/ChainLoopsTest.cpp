// Both loops of the drive chain, the one with the FMA instruction and the one with its exact
// emulation, give the committed golden render and every setting's fingerprint, bit for bit.
// The processor decides which loop runs; a loop the processor cannot run is skipped, with a
// note. Run under an emulator with a processor model that lacks FMA, this proves the loop that
// such machines run.

#include "DriveChain.h"
#include "FloatingPointUnit.h"
#include "PluginProcessor.h"

#include "../InProcess.h"
#include "../host/GoldenRender.h"
#include "../host/SoundCases.h"
#include "../host/WavFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace morvelt::test
{
namespace
{
enum class Loop
{
    fmaInstruction,
    emulatedFma
};

const char* nameOf (Loop loop)
{
    return loop == Loop::fmaInstruction ? "the loop with the FMA instruction" : "the loop with the emulated FMA";
}

class ChainLoop : public ::testing::TestWithParam<Loop>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Loop::fmaInstruction && !morvelt::fpu::hasFmaInstruction())
        {
            GTEST_SKIP() << "this processor has no FMA instruction";
        }

        VantrelDriveChain::forceEmulatedFmaForTesting (GetParam() == Loop::emulatedFma);
    }

    void TearDown() override
    {
        VantrelDriveChain::forceEmulatedFmaForTesting (false);
        if (!IsSkipped())
            std::cout << "[ loop     ] " << nameOf (GetParam()) << " ran" << std::endl;
    }

    // Prepares the processor as a host does, in the setting given, and checks the loop it chose.
    void prepare (VantrelAudioProcessor& processor, int channels, double sampleRate,
                  const std::vector<std::pair<std::string, std::string>>& setting)
    {
        prepareAsHost (processor, channels, sampleRate, blockSize);
        for (const auto& [id, text] : setting)
        {
            auto* parameter = processor.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
        }

        const auto ran = VantrelDriveChain::runsFmaInstruction() ? Loop::fmaInstruction : Loop::emulatedFma;
        ASSERT_EQ (ran, GetParam()) << nameOf (ran) << " ran";
    }

    static constexpr int blockSize = 512;
};

TEST_P (ChainLoop, RendersTheGoldenOutput)
{
    const auto input = readWav (juce::File (MORVELT_TEST_DATA "/golden-in.wav"));
    const auto golden = readWav (juce::File (MORVELT_TEST_DATA "/golden-out.wav"));
    ASSERT_FALSE (input.empty());

    const std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
        juce::File (MORVELT_TEST_DATA "/golden-in.wav").createInputStream().release(), true));
    VantrelAudioProcessor processor;
    prepare (processor, (int)input.size(), reader->sampleRate, goldenSetting);

    EXPECT_EQ (renderInBlocks (processor, input, blockSize), golden);
}

TEST_P (ChainLoop, RendersEverySettingAsTheModelAndTheLinuxFingerprint)
{
    for (const auto& c : soundCases)
    {
        SCOPED_TRACE (c.name);
        VantrelAudioProcessor processor;
        prepare (processor, c.channels, c.sampleRate, parameterTextsOf (c));

        const auto input = soundCaseInput (c);
        expectRenderedAsTheModelAndOnLinux (c, input, renderInBlocks (processor, input, blockSize));
    }
}

// With nothing forced, the processor's own answer decides. The run on an emulated processor
// without FMA says so, so that it fails rather than skips should the emulator offer FMA.
TEST (ChainLoopChoice, FollowsTheProcessor)
{
    VantrelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (VantrelDriveChain::runsFmaInstruction(), morvelt::fpu::hasFmaInstruction());
    if (std::getenv ("MORVELT_TEST_PROCESSOR_WITHOUT_FMA") != nullptr)
    {
        EXPECT_FALSE (VantrelDriveChain::runsFmaInstruction());
    }
    std::cout << "[ loop     ] this processor runs "
              << nameOf (VantrelDriveChain::runsFmaInstruction() ? Loop::fmaInstruction : Loop::emulatedFma)
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Loops, ChainLoop, ::testing::Values (Loop::fmaInstruction, Loop::emulatedFma),
                          [] (const ::testing::TestParamInfo<Loop>& loop)
                          { return loop.param == Loop::fmaInstruction ? "FmaInstruction" : "EmulatedFma"; });
} // namespace
} // namespace morvelt::test
