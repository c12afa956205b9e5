#pragma once

#include "ExactVectorMath.h"

#include <juce_core/juce_core.h>

#include <cmath>

// A band's filter on one channel: the framework's state-variable band-pass in its
// topology-preserving form (juce::dsp::StateVariableTPTFilter), step for step, so that its output
// is the same bit for bit. The framework compiles its filter's per-sample call out of line; this
// one is inlined into the drive chain's loop, which runs the filters of both bands and both
// channels of a stereo pair side by side in the lanes of one vector (VantrelBandFilterLanes).
class VantrelBandFilter
{
public:
    // What the filter is set from; one set serves every channel of a band.
    struct Coefficients
    {
        float g = 0.0f, R2 = 0.0f, h = 0.0f;

        // The framework's own arithmetic: the tangent and both quotients in double, each rounded
        // to float where the framework rounds it.
        static Coefficients of (double sampleRate, float cutoffHz, float resonance)
        {
            Coefficients coefficients;
            coefficients.g = (float)std::tan (juce::MathConstants<double>::pi * (double)cutoffHz / sampleRate);
            coefficients.R2 = (float)(1.0 / (double)resonance);
            coefficients.h = (float)(1.0 / (1.0 + (double)(coefficients.R2 * coefficients.g) +
                                            (double)(coefficients.g * coefficients.g)));
            return coefficients;
        }
    };

    void setCoefficients (const Coefficients& newCoefficients) noexcept { coefficients = newCoefficients; }

    void reset() noexcept { s1 = s2 = 0.0f; }

    float processSample (float input) noexcept
    {
        return step (input, s1, s2, coefficients.g, coefficients.R2, coefficients.h);
    }

    // One step of one filter, or of independent filters in the lanes of a vector, each lane by
    // the same operations in the same order.
    template <typename Value>
    [[gnu::always_inline]] static Value step (Value input, Value& s1, Value& s2, Value g, Value R2, Value h)
    {
        const auto highPass = h * (input - s1 * (g + R2) - s2);
        const auto bandPass = highPass * g + s1;
        s1 = highPass * g + bandPass;
        const auto lowPass = bandPass * g + s2;
        s2 = bandPass * g + lowPass;
        return bandPass;
    }

private:
    friend class VantrelBandFilterLanes;

    Coefficients coefficients;
    float s1 = 0.0f, s2 = 0.0f;
};

// Up to four filters in the lanes of one vector, for as long as a run of samples lasts: it takes
// their settings and state, and hands the state back when done. A lane without a filter stays
// silent.
class VantrelBandFilterLanes
{
public:
    static constexpr int lanes = 4;
    using Floats = morvelt::math::vector::Floats<lanes>;

    [[gnu::always_inline]] VantrelBandFilterLanes (VantrelBandFilter* const* laneFilters, int count)
        : filters (laneFilters), numFilters (count)
    {
        for (auto lane = 0; lane < numFilters; ++lane)
        {
            const auto& filter = *filters[lane];
            g[lane] = filter.coefficients.g;
            R2[lane] = filter.coefficients.R2;
            h[lane] = filter.coefficients.h;
            s1[lane] = filter.s1;
            s2[lane] = filter.s2;
        }
    }

    [[gnu::always_inline]] ~VantrelBandFilterLanes()
    {
        for (auto lane = 0; lane < numFilters; ++lane)
        {
            filters[lane]->s1 = s1[lane];
            filters[lane]->s2 = s2[lane];
        }
    }

    [[gnu::always_inline]] Floats processSample (Floats input)
    {
        return VantrelBandFilter::step (input, s1, s2, g, R2, h);
    }

private:
    VantrelBandFilter* const* filters;
    const int numFilters;
    Floats g{}, R2{}, h{}, s1{}, s2{};

    JUCE_DECLARE_NON_COPYABLE (VantrelBandFilterLanes)
};
