#pragma once

#include <cmath>
#include <random>
#include <vector>

namespace morvelt::benchmarks
{
// Noise and tones around -12 dBFS RMS, one second of it per channel at the given rate, played in
// a loop by the benchmarks that drive whole plug-ins.
inline std::vector<std::vector<float>> benchmarkSignal (double sampleRate)
{
    std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t)sampleRate));
    std::mt19937 generator (5);
    std::normal_distribution<float> noise (0.0f, 0.15f);
    for (size_t c = 0; c < channels.size(); ++c)
        for (size_t i = 0; i < channels[c].size(); ++i)
            channels[c][i] = noise (generator) + 0.2f * (float)std::sin (2.0 * M_PI * 220.0 * (double)i / sampleRate) +
                             0.1f * (float)std::sin (2.0 * M_PI * 1760.0 * (double)(i + 100 * c) / sampleRate);
    return channels;
}
} // namespace morvelt::benchmarks
