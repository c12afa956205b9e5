/*
 * Gathers peak, energy and overshoots across blocks, and turns them into decibels only when text
 * is asked for. Since add keeps adding to the same totals, each stream needs a Levels of its own.
 */
#include "Levels.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace morvelt::render
{
void Levels::add (const juce::AudioBuffer<float>& audio, int numSamples)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto s = audio.getSample (c, i);
            const auto magnitude = std::fabs (s);
            peak = std::max (peak, magnitude);
            // Squared and summed as double, so that quiet samples still count in a long file's
            // large sum.
            sumOfSquares += (double)s * s;
            beyondFullScale += magnitude > 1.0f ? 1 : 0;
        }
    // Counts every channel's samples, so the RMS is taken over all channels together.
    count += (std::int64_t)audio.getNumChannels() * numSamples;
}

std::string Levels::decibels (double linear)
{
    // Zero has no logarithm, so silence reads "-inf"; 0.5 gives "-6.0".
    return linear > 0.0 ? juce::String (20.0 * std::log10 (linear), 1).toStdString() : "-inf";
}

std::string Levels::describe() const
{
    return "peak " + decibels (peak) + " dBFS, RMS " +
           decibels (count > 0 ? std::sqrt (sumOfSquares / (double)count) : 0.0) + " dBFS";
}

void warnAboutClipping (const std::string& path, const Levels& out)
{
    // Past this point the peak is above 1.0 and its decibels are positive: a peak of 1.5 is +3.5
    // dBFS, and the advice rounds up to 3.6 dB.
    if (out.beyondFullScale == 0)
        return;

    // Rounded up to the output gain's step of 0.1 dB, so that the advice is enough.
    const auto overBy = juce::String (std::ceil (200.0 * std::log10 (out.peak)) / 10.0, 1).toStdString();
    std::cerr << "morvelt-render: warning: " << out.beyondFullScale << " samples of " << path
              << " clipped at full scale (peak +" << Levels::decibels (out.peak)
              << " dBFS); use --float to keep the true values, or lower outputGain by " << overBy << " dB or more\n";
}
} // namespace morvelt::render
