// The plug-in's filters take their coefficient from the framework, g = (float) tan (pi × cutoff
// / rate), where tan is the C library's double tangent; the libraries differ in its last bits
// (under Wine it is Wine's own). The sound stays the same everywhere because every cutoff the
// plug-in can give a filter, at every sample rate a host may use, yields the same float from
// any tangent within a few units in the last place of the exact one. This proves it: the exact
// tangent, in quadruple precision, lies far from every float rounding boundary. Cutoffs are
// whole hertz from 20 to 20000 (the frequency parameters' grid), limited by the processor to
// 0.49 × rate; the proof covers the rates below and no others.

#include <gtest/gtest.h>

#include <quadmath.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr double sampleRates[]{ 8000,  11025, 16000, 22050,  24000,  32000,  44100, 48000,
                                64000, 88200, 96000, 176400, 192000, 352800, 384000 };

// How far any tangent the filter may be given can be from the exact one, in double ulps.
constexpr double tolerableUlps = 16.0;

// The filter's argument, exactly as the framework forms it from a float cutoff.
double tangentArgument (float cutoff, double sampleRate)
{
    return 3.141592653589793 * cutoff / sampleRate;
}

struct Margin
{
    double ulps; // from the exact tangent to the nearer float rounding boundary, in double ulps
    float rounded;
};

Margin marginOf (double argument)
{
    const auto exact = tanq ((__float128)argument);
    const auto rounded = (float)exact;
    const auto below = ((__float128)rounded + (__float128)std::nextafter (rounded, 0.0f)) / 2;
    const auto above = ((__float128)rounded + (__float128)std::nextafter (rounded, INFINITY)) / 2;
    const auto doubleUlp = (__float128)std::ldexp (1.0, std::ilogb ((double)exact) - 52);
    const auto distance = fminq (exact - below, above - exact);
    return { (double)(distance / doubleUlp), rounded };
}
} // namespace

TEST (FilterCoefficient, EveryCutoffAtEveryRateRoundsTheSameForAnyAccurateTangent)
{
    double smallestMargin = INFINITY;
    std::string whereSmallest;
    int checked = 0;

    for (const auto rate : sampleRates)
    {
        const auto limit = (float)(rate * 0.49);

        for (int hertz = 20; hertz <= 20001; ++hertz)
        {
            // One pass past the grid for the processor's limit itself.
            const auto cutoff = hertz <= 20000 ? std::min ((float)hertz, limit) : limit;
            const auto argument = tangentArgument (cutoff, rate);
            const auto margin = marginOf (argument);
            ++checked;

            ASSERT_GT (margin.ulps, tolerableUlps) << cutoff << " Hz at " << rate << " Hz";
            // This platform's own tangent gives the proven float.
            ASSERT_EQ ((float)std::tan (argument), margin.rounded) << cutoff << " Hz at " << rate << " Hz";

            if (margin.ulps < smallestMargin)
            {
                smallestMargin = margin.ulps;
                whereSmallest = std::to_string (cutoff) + " Hz at " + std::to_string ((int)rate) + " Hz";
            }
        }
    }

    std::cout << checked << " cutoffs checked; the closest lies " << smallestMargin
              << " double ulps from a float rounding boundary (" << whereSmallest << ")\n";
}
