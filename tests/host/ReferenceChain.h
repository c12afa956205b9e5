#pragma once

// An independent model of the drive chain, written from the product's description of the
// sound, used to check the plug-in sample for sample. Its tanh, pow and fma are the product's
// own (the same answers as glibc's on every platform, see ExactMath.h and its tests).

#include "ExactMath.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace morvelt::test
{
struct BandSetting
{
    float frequency, q, drive, mix;
    int curve;
};

struct ChainSetting
{
    BandSetting band1{ 400.0f, 1.0f, 5.0f, 0.7f, 0 };
    BandSetting band2{ 3000.0f, 1.0f, 5.0f, 0.7f, 0 };
    float outputGainDb = 0.0f;
};

// A parameter value as the plug-in stores it: on its grid, start + k × interval, in float
// arithmetic.
inline float onGrid (float value, float start, float interval)
{
    return start + interval * std::floor ((value - start) / interval + 0.5f);
}

inline const char* curveName (int index)
{
    static const char* const names[]{ "Solid State", "Germanium", "Tube", "Fuzz", "Tube Screamer" };
    return names[index];
}

inline float curve (float x, int index)
{
    const auto limit = [] (float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };

    switch (index)
    {
        case 0:
            return limit (1.8f * x, -0.6f, 0.6f);
        case 1:
            return x > 0.0f ? morvelt::math::tanh (1.2f * x) : limit (2.5f * x, -0.4f, 0.0f);
        case 2:
            return (x / (std::fabs (x) + 1.0f)) * 1.2f;
        case 3:
            return morvelt::math::tanh (8.0f * x) * 0.85f;
        case 4:
            return limit (morvelt::math::tanh (2.2f * x), -0.75f, 0.75f);
        default:
            return x;
    }
}

// Renders one channel; fused selects single-rounding multiply-adds for the two mixes.
inline std::vector<float> renderReference (const std::vector<float>& input, const ChainSetting& setting,
                                           double sampleRate, bool fused = true)
{
    auto makeFilter = [sampleRate] (const BandSetting& band)
    {
        juce::dsp::StateVariableTPTFilter<float> filter;
        filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        filter.prepare ({ sampleRate, 4096, 1 });
        filter.setCutoffFrequency (band.frequency);
        filter.setResonance (band.q);
        return filter;
    };

    auto filter1 = makeFilter (setting.band1);
    auto filter2 = makeFilter (setting.band2);
    const auto gain = morvelt::math::pow10 (0.05f * setting.outputGainDb);

    std::vector<float> output (input.size());

    for (size_t i = 0; i < input.size(); ++i)
    {
        const auto dry = input[i];
        const auto c1 = curve (filter1.processSample (0, dry) * setting.band1.drive, setting.band1.curve);
        const auto c2 = curve (filter2.processSample (0, dry) * setting.band2.drive, setting.band2.curve);

        if (fused)
        {
            output[i] =
                gain * morvelt::math::fma (c2, setting.band2.mix, morvelt::math::fma (c1, setting.band1.mix, dry));
        }
        else
        {
            const volatile auto product1 = c1 * setting.band1.mix;
            const auto s = product1 + dry;
            const volatile auto product2 = c2 * setting.band2.mix;
            output[i] = gain * (product2 + s);
        }
    }

    return output;
}
} // namespace morvelt::test
