#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace morvelt::test
{
// Every channel of a WAV file; nothing when the file is missing or is no WAV.
inline std::vector<std::vector<float>> readWav (const juce::File& file)
{
    if (!file.existsAsFile())
        return {};

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    std::vector<std::vector<float>> channels;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        channels.emplace_back (audio.getReadPointer (c), audio.getReadPointer (c) + audio.getNumSamples());
    return channels;
}
} // namespace morvelt::test
