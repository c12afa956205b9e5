#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>

namespace morvelt::render
{
// A WAV file written block by block into a temporary file beside the target, which replaces
// the target only once everything is written: a failure never leaves a partial file.
class WavOutput
{
public:
    WavOutput (const std::string& path, double sampleRate, int numChannels, bool asFloat);

    void write (const juce::AudioBuffer<float>& block, int numSamples);
    void commit();

    juce::String fullPath() const { return target.getFullPathName(); }

private:
    std::string path;
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
} // namespace morvelt::render
