/*
 * Builds the demo by adding up decaying harmonic tones, note by note, in a cleared stereo buffer.
 * Low notes follow one another in the centre while pairs of higher notes sound over them, leaning
 * right. The setting at the end is plain text and plays no part in the synthesis.
 */
#include "DemoPhrase.h"

#include <algorithm>
#include <cmath>

namespace morvelt::render
{
juce::AudioBuffer<float> synthesiseDemo()
{
    struct Note
    {
        double start, length, frequency;
        float level;
    };
    const Note notes[]{
        { 0.0, 0.45, 82.41, 0.5f },  { 0.5, 0.45, 82.41, 0.45f }, { 1.0, 0.9, 110.0, 0.5f },
        { 2.0, 0.45, 98.0, 0.5f },   { 2.5, 0.45, 98.0, 0.45f },  { 3.0, 1.4, 73.42, 0.55f },
        { 0.0, 1.9, 329.63, 0.12f }, { 0.0, 1.9, 392.0, 0.1f },   { 2.0, 2.4, 293.66, 0.12f },
        { 2.0, 2.4, 369.99, 0.1f },
    };

    // The last notes end at 4.4 s, which leaves about 0.2 s of silence.
    const auto length = (int)(4.6 * demoSampleRate);
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();

    for (const auto& note : notes)
    {
        const auto first = (int)(note.start * demoSampleRate);
        // Keeps a note that would outlast the buffer from writing past its end.
        const auto count = std::min ((int)(note.length * demoSampleRate), length - first);
        // Above 200 Hz the left channel gets 0.7 of the sample and the right 1.3; lower notes go
        // equally to both.
        const auto pan = note.frequency > 200.0 ? 0.3f : 0.0f;

        for (int i = 0; i < count; ++i)
        {
            const auto t = i / demoSampleRate;
            // Decays as exp(-3t), with a 5 ms rise and a fall over the last 400 samples, so that
            // neither end of a note clicks.
            const auto envelope = std::exp (-3.0 * t) * std::min (1.0, t * 200.0) * std::min (1.0, (count - i) / 400.0);
            double value = 0.0;
            for (int harmonic = 1; harmonic <= 8; ++harmonic)
                value += std::sin (2.0 * M_PI * note.frequency * harmonic * t) / (harmonic * harmonic);
            const auto sample = (float)(value * envelope) * note.level;
            audio.addSample (0, first + i, sample * (1.0f - pan));
            audio.addSample (1, first + i, sample * (1.0f + pan));
        }
    }

    return audio;
}

// Covers each ID that the --set help lists, so the demo does not lean on defaults for them.
const std::vector<std::pair<std::string, std::string>> demoSetting{
    { "freq1", "250" }, { "q1", "1.5" },     { "type1", "Tube" },    { "drive1", "14" },
    { "mix1", "0.6" },  { "freq2", "2200" }, { "q2", "2" },          { "type2", "Tube Screamer" },
    { "drive2", "9" },  { "mix2", "0.45" },  { "outputGain", "-6" },
};
} // namespace morvelt::render
