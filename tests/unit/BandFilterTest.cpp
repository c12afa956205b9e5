// The band filter against the framework's StateVariableTPTFilter, whose sound it must keep bit for
// bit: alone, and in the lanes of a vector, where the drive chain runs it.

#include "BandFilter.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <random>
#include <vector>

namespace
{
struct Setting
{
    double sampleRate;
    float cutoff, resonance;
};

// The ends of the parameters' ranges, the processor's cutoff limit (0.49 of the rate) and a
// default, at the rates hosts use.
std::vector<Setting> settings()
{
    std::vector<Setting> all;
    for (const auto rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto cutoff : { 20.0f, 400.0f, 3000.0f, 20000.0f })
            for (const auto resonance : { 0.1f, 0.71f, 1.0f, 10.0f })
                all.push_back ({ rate, std::min (cutoff, (float)(rate * 0.49)), resonance });
    return all;
}

// Noise at a user's levels, with full-scale peaks and samples far below them.
std::vector<float> input (unsigned seed, int length = 2387)
{
    std::mt19937 generator (seed);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> samples ((size_t)length);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 97 == 0 ? 1.0f : i % 89 == 0 ? 1e-30f : noise (generator);
    return samples;
}

juce::dsp::StateVariableTPTFilter<float> frameworkFilter (const Setting& setting)
{
    juce::dsp::StateVariableTPTFilter<float> filter;
    filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    filter.prepare ({ setting.sampleRate, 512, 1 });
    filter.setCutoffFrequency (setting.cutoff);
    filter.setResonance (setting.resonance);
    return filter;
}

VantrelBandFilter bandFilter (const Setting& setting)
{
    VantrelBandFilter filter;
    filter.setCoefficients (
        VantrelBandFilter::Coefficients::of (setting.sampleRate, setting.cutoff, setting.resonance));
    return filter;
}

std::vector<float> frameworkOutput (const Setting& setting, const std::vector<float>& samples)
{
    auto filter = frameworkFilter (setting);
    std::vector<float> output;
    for (const auto sample : samples)
        output.push_back (filter.processSample (0, sample));
    return output;
}
} // namespace

TEST (BandFilter, SoundsAsTheFrameworkFilterAtEverySetting)
{
    const auto samples = input (1);

    for (const auto& setting : settings())
    {
        auto filter = bandFilter (setting);
        std::vector<float> output;
        for (const auto sample : samples)
            output.push_back (filter.processSample (sample));

        ASSERT_EQ (output, frameworkOutput (setting, samples))
            << setting.cutoff << " Hz, Q " << setting.resonance << " at " << setting.sampleRate << " Hz";
    }
}

// Three filters of different settings in lanes, one lane empty, in runs of changing length, with
// runs of the filters alone in between: the state passes both ways.
TEST (BandFilter, InLanesSoundsAsTheFrameworkFilterAcrossRuns)
{
    const auto all = settings();
    const Setting laneSettings[]{ all[5], all[42], all.back() };
    constexpr int numFilters = (int)std::size (laneSettings);

    std::vector<VantrelBandFilter> filters;
    std::vector<std::vector<float>> inputs, expected, outputs (numFilters);
    for (int lane = 0; lane < numFilters; ++lane)
    {
        filters.push_back (bandFilter (laneSettings[lane]));
        inputs.push_back (input ((unsigned)lane + 2));
        expected.push_back (frameworkOutput (laneSettings[lane], inputs.back()));
    }
    VantrelBandFilter* laneFilters[]{ &filters[0], &filters[1], &filters[2] };

    struct Run
    {
        int length;
        bool inLanes;
    };
    size_t position = 0;
    for (const auto run : { Run{ 1, true }, Run{ 64, true }, Run{ 17, false }, Run{ 0, true }, Run{ 300, true },
                            Run{ 5, false }, Run{ 2000, true } })
    {
        if (!run.inLanes)
        {
            for (const auto end = position + (size_t)run.length; position < end; ++position)
                for (size_t lane = 0; lane < numFilters; ++lane)
                    outputs[lane].push_back (filters[lane].processSample (inputs[lane][position]));
            continue;
        }

        VantrelBandFilterLanes lanes (laneFilters, numFilters);
        for (const auto end = position + (size_t)run.length; position < end; ++position)
        {
            VantrelBandFilterLanes::Floats in{};
            for (int lane = 0; lane < numFilters; ++lane)
                in[lane] = inputs[(size_t)lane][position];

            const auto out = lanes.processSample (in);
            EXPECT_EQ (out[numFilters], 0.0f) << "the empty lane at sample " << position;
            for (int lane = 0; lane < numFilters; ++lane)
                outputs[(size_t)lane].push_back (out[lane]);
        }
    }
    ASSERT_EQ (position, inputs[0].size());

    for (size_t lane = 0; lane < numFilters; ++lane)
        EXPECT_EQ (outputs[lane], expected[lane]) << "lane " << lane;
}
