/*
 * Generates repeatable single-channel signals for the tests to render.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace morvelt::test
{
// Uniform between -amplitude and amplitude; the generator is local, so a call never depends on
// earlier ones.
inline std::vector<float> noise (size_t length, std::uint32_t seed, float amplitude = 0.5f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> samples (length);
    for (auto& sample : samples)
        sample = distribution (generator);
    return samples;
}

inline std::vector<float> sine (size_t length, double frequency, double sampleRate, float amplitude = 0.5f)
{
    std::vector<float> samples (length);
    // Phase comes from the index in double precision, so rounding doesn't build up over long
    // signals.
    for (size_t i = 0; i < length; ++i)
        samples[i] = amplitude * (float)std::sin (2.0 * M_PI * frequency * (double)i / sampleRate);
    return samples;
}
} // namespace morvelt::test
