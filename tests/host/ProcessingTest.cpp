/*
 * Runs the VST3 bundle over noise and sines and compares the samples with the input, with a
 * reference chain, or with another run of the plug-in. A Track holds one instance and keeps its
 * filter state from one run to the next, so tests that split a signal use one Track for its parts
 * and a new one for each variant. Where the result should be the same arithmetic, the comparison
 * is exact; tolerances appear only where the test computes a gain itself. The last tests cover
 * extreme cutoffs, non-finite input and surplus channels.
 */
#include "HostFixture.h"
#include "ReferenceChain.h"

namespace morvelt::test
{
namespace
{
constexpr double sampleRate = 48000.0;

// The channels get different noise, so a plug-in that swapped them or copied one to the other
// would fail the comparisons.
std::vector<std::vector<float>> stereoNoise (size_t length)
{
    return { noise (length, 1), noise (length, 2) };
}

bool allFinite (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
}

// A NaN leaves the peak as it was, because std::max keeps its first argument when the comparison
// is false. The result therefore says nothing about NaNs, and allFinite has to be asked as well.
// An empty channel gives 0.
float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const auto s : samples)
        peak = std::max (peak, std::fabs (s));
    return peak;
}
} // namespace

TEST (Processing, MixZeroAtZeroDecibelsGivesTheInputExactly)
{
    for (const auto channels : { 1, 2 })
    {
        Track track (channels, sampleRate);
        track.set ("mix1", "0");
        track.set ("mix2", "0");
        // Full drive makes the shaped signal very unlike the dry one, so any trace of it in the
        // output breaks the equality.
        track.set ("drive1", "50");

        auto input = stereoNoise (4000);
        // Keeps just the first channel for the mono pass.
        input.resize ((size_t)channels);
        EXPECT_EQ (track.run (input), input) << channels << " channel(s)";
    }
}

TEST (Processing, OutputGainScalesTheSum)
{
    struct Case
    {
        const char* decibels;
        float gain;
    };
    // The factors are 10^(dB/20): -24 dB gives 10^-1.2 = 0.0630957 and 12 dB gives 10^0.6 =
    // 3.981072.
    const Case cases[]{ { "-24", 0.0630957f }, { "0", 1.0f }, { "12", 3.981072f } };

    for (const auto& c : cases)
    {
        Track track (1, sampleRate);
        track.set ("mix1", "0");
        track.set ("mix2", "0");
        track.set ("outputGain", c.decibels);

        const std::vector<std::vector<float>> input{ noise (2000, 3) };
        const auto output = track.run (input);

        // The tolerance is a millionth of the expected sample, plus 1e-9 so that samples at or
        // near zero have some room too.
        for (size_t i = 0; i < input[0].size(); ++i)
            ASSERT_NEAR (output[0][i], input[0][i] * c.gain, 1e-6f * std::fabs (input[0][i] * c.gain) + 1e-9f)
                << c.decibels << " dB at sample " << i;
    }
}

TEST (Processing, MatchesTheChainWithSingleRoundingMixes)
{
    ChainSetting setting;
    // The plug-in snaps each value to its grid in float, and the result can differ from the
    // literal in its last bits. onGrid takes the value, the start of the range and the step to
    // give the reference the same float; without it the exact comparison below could fail. The
    // last field is the curve: 1 is Germanium, 4 is Tube Screamer.
    setting.band1 = { 700.0f, onGrid (2.5f, 0.1f, 0.01f), onGrid (12.0f, 1.0f, 0.1f), onGrid (0.37f, 0.0f, 0.01f), 1 };
    setting.band2 = { 5200.0f, onGrid (0.7f, 0.1f, 0.01f), onGrid (3.3f, 1.0f, 0.1f), onGrid (0.83f, 0.0f, 0.01f), 4 };
    setting.outputGainDb = onGrid (-3.7f, -24.0f, 0.1f);

    Track track (1, sampleRate);
    track.set ("freq1", "700");
    track.set ("q1", "2.5");
    track.set ("drive1", "12");
    track.set ("mix1", "0.37");
    track.set ("type1", "Germanium");
    track.set ("freq2", "5200");
    track.set ("q2", "0.7");
    track.set ("drive2", "3.3");
    track.set ("mix2", "0.83");
    track.set ("type2", "Tube Screamer");
    track.set ("outputGain", "-3.7");

    const auto input = noise (20000, 4, 0.9f);
    const auto output = track.run ({ input })[0];
    // The last argument picks the mix: true rounds once, as a fused multiply-add does, and false
    // rounds the product and the sum separately.
    const auto fused = renderReference (input, setting, sampleRate, true);
    const auto unfused = renderReference (input, setting, sampleRate, false);

    // Counts the samples in which the two references differ. If there were none, matching the
    // fused one would not tell which kind of mix the plug-in uses.
    const auto differing = std::inner_product (fused.begin(), fused.end(), unfused.begin(), 0, std::plus<>(),
                                               [] (float a, float b) { return a != b ? 1 : 0; });
    ASSERT_GT (differing, 0) << "the signal shows no difference between fused and unfused mixes";
    EXPECT_EQ (output, fused);
}

TEST (Processing, EveryCurveMatchesTheChain)
{
    // The bands run through the curves in opposite directions, 0 with 4, 1 with 3 and so on, so
    // five passes try every curve in both bands.
    for (int type = 0; type < 5; ++type)
    {
        ChainSetting setting;
        setting.band1.curve = type;
        setting.band2.curve = 4 - type;

        Track track (1, sampleRate);
        track.set ("type1", curveName (type));
        track.set ("type2", curveName (4 - type));

        const auto input = sine (6000, 220.0, sampleRate, 0.8f);
        EXPECT_EQ (track.run ({ input })[0], renderReference (input, setting, sampleRate)) << "curve " << type;
    }
}

TEST (Processing, StereoChannelsNeverShareFilterState)
{
    Track track (2, sampleRate);
    // The right channel is silent, so anything the left one leaked into a shared filter would be
    // heard there. The check that the left channel changed shows that the filters were at work.
    const std::vector<std::vector<float>> input{ noise (8000, 5, 0.9f), std::vector<float> (8000, 0.0f) };
    const auto output = track.run (input);

    EXPECT_EQ (output[1], input[1]);
    EXPECT_NE (output[0], input[0]);
}

TEST (Processing, AnySplitIntoBlocksGivesTheSameOutput)
{
    const auto input = stereoNoise (9000);
    Track reference (2, sampleRate);
    const auto expected = reference.run (input, 4096);

    // 9000 samples are no multiple of 37, 512 or 4096, so these runs also end in a shorter block:
    // with 37 it has 9 samples, with 4096 it has 808.
    for (const auto blockSize : { 1, 37, 512, 4096 })
    {
        Track track (2, sampleRate);
        EXPECT_EQ (track.run (input, blockSize), expected) << "blocks of " << blockSize;
    }

    // A block without samples between two others changes nothing either.
    Track track (2, sampleRate);
    auto first = std::vector<std::vector<float>>{ { input[0].begin(), input[0].begin() + 4096 },
                                                  { input[1].begin(), input[1].begin() + 4096 } };
    auto rest = std::vector<std::vector<float>>{ { input[0].begin() + 4096, input[0].end() },
                                                 { input[1].begin() + 4096, input[1].end() } };
    first = track.run (first, 4096);
    // No channels and no samples at all: the call must neither touch a buffer nor reset the
    // filters, or the rest would not continue where the first part ended.
    track.instance.process ({}, {}, 0);
    rest = track.run (rest, 4096);

    for (size_t c = 0; c < 2; ++c)
    {
        first[c].insert (first[c].end(), rest[c].begin(), rest[c].end());
        EXPECT_EQ (first[c], expected[c]);
    }
}

TEST (Processing, ChangesActFromTheNextBlockOnWholly)
{
    const auto input = noise (1024, 6, 0.8f);
    const auto firstHalf = std::vector<float> (input.begin(), input.begin() + 512);
    const auto secondHalf = std::vector<float> (input.begin() + 512, input.end());

    Track unchanged (1, sampleRate);
    const auto before = unchanged.run ({ firstHalf })[0];
    // Run on the same Track, so the second half starts from the filter state that the first half
    // left.
    const auto after = unchanged.run ({ secondHalf })[0];

    Track changed (1, sampleRate);
    // Both tracks must agree up to here; otherwise a difference in the second half could not be
    // put down to the change.
    EXPECT_EQ (changed.run ({ firstHalf })[0], before);

    // The host places the change in the middle of the block; it still covers the block.
    const auto id = parameterIdOf ("outputGain");
    std::vector<std::vector<float>> block{ secondHalf };
    // The change sits at sample 256 of 512, yet the loop below expects the new gain from sample 0
    // on.
    changed.instance.processInBlocks (block, 512, { { id, changed.instance.valueFromText (id, "-6"), 256 } });

    // -6 dB is 10^-0.3, about 0.501. The expected samples can be had by scaling the unchanged run
    // because the output gain comes after both bands.
    const auto gain = std::pow (10.0f, 0.05f * -6.0f);
    for (size_t i = 0; i < block[0].size(); ++i)
        ASSERT_FLOAT_EQ (block[0][i], after[i] * gain) << "sample " << i;
}

TEST (Processing, CutoffsAboveHalfTheSampleRateStayBounded)
{
    // Half of 22050 is 11025, below both cutoffs. Half of 32000 is 16000, which 20000 exceeds and
    // 15000 just misses, so one filter is out of range and the other close to the limit.
    for (const auto rate : { 22050.0, 32000.0 })
    {
        Track track (2, rate);
        track.set ("freq1", "20000");
        track.set ("freq2", "15000");
        track.set ("q1", "10");
        track.set ("mix1", "1");
        track.set ("mix2", "1");

        const auto output = track.run (stereoNoise (40000));

        for (const auto& channel : output)
        {
            EXPECT_TRUE (allFinite (channel)) << rate;
            // Each curve adds at most 1.2 to a dry sample of at most 0.5.
            EXPECT_LE (peakOf (channel), 0.5f + 2.4f) << rate;
        }
    }
}

TEST (Processing, RecoversFromNonFiniteInputAtTheNextBlock)
{
    Track track (2, sampleRate);
    auto burst = stereoNoise (512);
    // One channel gets a NaN and the other an infinity, so each must recover from its own kind. A
    // recursive filter feeds its state back and would otherwise stay non-finite for good.
    burst[0][100] = std::numeric_limits<float>::quiet_NaN();
    burst[1][300] = std::numeric_limits<float>::infinity();
    // The output of this run is not examined: only what follows it has to be finite.
    track.run (burst);

    const auto output = track.run (stereoNoise (2048));
    EXPECT_TRUE (allFinite (output[0]));
    EXPECT_TRUE (allFinite (output[1]));
}

TEST (Processing, ExtraHostChannelsAreSilentAndTheNegotiatedOnesProcessed)
{
    const auto input = noise (512, 7);
    Track reference (1, sampleRate);
    const auto expected = reference.run ({ input })[0];

    // Told the bus is mono, but handed two channels, as Ardour does on mono tracks.
    Track track (1, sampleRate);
    // The outputs start at 1 and the second input at 0.25, so the zeros expected in the second
    // output prove that it was written, and neither left alone nor filled from its input.
    std::vector<float> secondIn (512, 0.25f), out0 (512, 1.0f), out1 (512, 1.0f);
    track.instance.process ({ input.data(), secondIn.data() }, { out0.data(), out1.data() }, 512);

    EXPECT_EQ (out0, expected);
    EXPECT_EQ (out1, std::vector<float> (512, 0.0f));
}
} // namespace morvelt::test
