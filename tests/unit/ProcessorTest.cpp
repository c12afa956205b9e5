/*
 * Runs the processor without a host and checks what a host relies on: the bus layouts it accepts,
 * its fixed answers, the order of its parameters, and its audio before and after it is prepared.
 * The audio tests send seeded noise through processBlock and compare samples with no tolerance. To
 * find state left over from earlier audio or an earlier prepare, they run a used processor beside
 * a fresh one, end with the same prepare on both and expect the same output for the same probe.
 */
#include "PluginProcessor.h"

#include "../InProcess.h"

#include <gtest/gtest.h>

namespace
{
using morvelt::test::prepareAsHost;
using Layout = juce::AudioProcessor::BusesLayout;

// Makes a layout with exactly one input and one output bus; a layout that lacks a bus has to be
// put together by hand.
Layout layoutOf (juce::AudioChannelSet input, juce::AudioChannelSet output)
{
    Layout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

// The same seed gives the same samples, from -0.5 up to but not including 0.5, so expected and
// actual output can start from equal input.
juce::AudioBuffer<float> noiseBuffer (int channels, int samples, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}

// Takes the buffer by value because processBlock overwrites it; the caller's input stays as it was
// for the comparison.
juce::AudioBuffer<float> process (VantrelAudioProcessor& processor, juce::AudioBuffer<float> buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

// The shapes are compared first, since std::equal reads as many samples from b as a has. The
// samples must be equal, not merely close.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (!std::equal (a.getReadPointer (c), a.getReadPointer (c) + a.getNumSamples(), b.getReadPointer (c)))
            return false;

    return true;
}
} // namespace

TEST (Processor, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Layout layout;
        bool accepted;
    };
    // Has an input bus but no output bus at all, which is not the same as a disabled one.
    Layout noOutput;
    noOutput.inputBuses.add (Set::stereo());

    const Case cases[]{
        { "stereo to stereo", layoutOf (Set::stereo(), Set::stereo()), true },
        { "mono to mono", layoutOf (Set::mono(), Set::mono()), true },
        { "mono to stereo", layoutOf (Set::mono(), Set::stereo()), false },
        { "stereo to mono", layoutOf (Set::stereo(), Set::mono()), false },
        { "5.1 to 5.1", layoutOf (Set::create5point1(), Set::create5point1()), false },
        { "disabled input to stereo", layoutOf (Set::disabled(), Set::stereo()), false },
        { "no output bus", noOutput, false },
    };

    const VantrelAudioProcessor processor;

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.accepted) << c.name;
}

TEST (Processor, AnswersTheHostsQuestions)
{
    VantrelAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Morvelt");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getLatencySamples(), 0);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Program 3 does not exist, as there is only one; the request must leave program 0 current.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getProgramName (7), "");
}

TEST (Processor, PublishesItsParametersUnderOneTree)
{
    VantrelAudioProcessor processor;
    // The order counts as well as the names: the loop below compares the parameter at each index
    // with the id at the same index.
    const char* const ids[]{ "freq1", "q1",    "type1",  "drive1", "mix1",      "freq2",
                             "q2",    "type2", "drive2", "mix2",   "outputGain" };

    EXPECT_EQ (processor.apvts.state.getType().toString(), "Parameters");
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), (int)std::size (ids));

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), ids[i]);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
    }
}

TEST (Processor, BlocksBeforeAnyPrepareOnlyApplyTheOutputGain)
{
    VantrelAudioProcessor processor;
    *processor.apvts.getRawParameterValue ("outputGain") = -6.0f;

    const auto input = noiseBuffer (2, 256, 1);
    const auto output = process (processor, input);
    // -6 dB is 10 to the power -0.3, about 0.501. The comparison is exact, so this has to stay in
    // float and round just as the processor's own gain does.
    const auto gain = std::pow (10.0f, 0.05f * -6.0f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i) * gain);
}

TEST (Processor, PrepareAgainClearsFilterState)
{
    VantrelAudioProcessor fresh, used;
    prepareAsHost (fresh, 2);
    prepareAsHost (used, 2);

    *used.apvts.getRawParameterValue ("freq1") = 900.0f;
    *fresh.apvts.getRawParameterValue ("freq1") = 900.0f;
    // Fills the filters of this processor with past samples; the other one has heard nothing yet.
    process (used, noiseBuffer (2, 1000, 2));
    // This second prepare has to clear that memory, or the start of the probe would come out
    // differently from the fresh processor.
    prepareAsHost (used, 2);

    const auto probe = noiseBuffer (2, 512, 3);
    EXPECT_TRUE (sameSamples (process (used, probe), process (fresh, probe)));
}

TEST (Processor, GoingFromStereoToMonoDropsTheSecondChannelsFilters)
{
    VantrelAudioProcessor processor;
    prepareAsHost (processor, 2);
    process (processor, noiseBuffer (2, 512, 4));
    // Prepares for one channel after two, so the filters that served channel 1 must go.
    prepareAsHost (processor, 1);

    // A stereo block that arrives without a new prepare finds no filters for channel 1.
    ASSERT_TRUE (
        processor.setBusesLayout (layoutOf (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    const auto input = noiseBuffer (2, 512, 5);
    const auto output = process (processor, input);

    // Channel 0 still has its filter and comes out changed, which shows that the block was really
    // processed.
    EXPECT_NE (output.getSample (0, 100), input.getSample (0, 100));
    // Channel 1 must come out exactly as it went in, so this also needs an output gain that
    // changes nothing by default.
    EXPECT_TRUE (std::equal (input.getReadPointer (1), input.getReadPointer (1) + 512, output.getReadPointer (1)));
}

TEST (Processor, PrepareAgainSetsEveryFilterForTheNewRateAndChannels)
{
    struct Case
    {
        const char* name;
        int channelsBefore;
        double rateBefore;
        int channelsAfter;
        double rateAfter;
    };
    // Band 2 at the top of its range is held below half the sample rate at 32 kHz, not at 48 kHz.
    const Case cases[]{
        { "the same rate and channels", 2, 48000.0, 2, 48000.0 },
        { "a higher rate, where the top cutoff is no longer held down", 2, 32000.0, 2, 48000.0 },
        { "a lower rate, where it is", 2, 48000.0, 2, 32000.0 },
        { "mono to stereo", 1, 48000.0, 2, 48000.0 },
    };

    for (const auto& c : cases)
    {
        VantrelAudioProcessor fresh, used;
        // Set before the first prepare on both, so the cutoff is the same and only their history
        // differs.
        for (auto* processor : { &fresh, &used })
            *processor->apvts.getRawParameterValue ("freq2") = 20000.0f;

        prepareAsHost (used, c.channelsBefore, c.rateBefore);
        // The block has the channel count of the first prepare; the probe below has that of the
        // second.
        process (used, noiseBuffer (c.channelsBefore, 512, 6));
        prepareAsHost (used, c.channelsAfter, c.rateAfter);
        prepareAsHost (fresh, c.channelsAfter, c.rateAfter);

        const auto probe = noiseBuffer (c.channelsAfter, 512, 7);
        EXPECT_TRUE (sameSamples (process (used, probe), process (fresh, probe))) << c.name;
    }
}
