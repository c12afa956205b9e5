#pragma once

// Where the audio comes from: a file, read block by block, or audio held in memory.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <string>

namespace morvelt::render
{
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    virtual int numChannels() const = 0;
    virtual double sampleRate() const = 0;
    virtual std::int64_t length() const = 0;

    // Fills the first numSamples samples of every channel of the block from the given position.
    virtual void read (juce::AudioBuffer<float>& block, std::int64_t position, int numSamples) = 0;
};

// A WAV, AIFF or FLAC file, mono or stereo; anything else is refused when it is opened.
class FileInput final : public AudioInput
{
public:
    explicit FileInput (const std::string& path);

    int numChannels() const override { return (int)reader->numChannels; }
    double sampleRate() const override { return reader->sampleRate; }
    std::int64_t length() const override { return reader->lengthInSamples; }

    void read (juce::AudioBuffer<float>& block, std::int64_t position, int numSamples) override;

private:
    std::string secondsOf (std::int64_t samples) const;

    std::string path;
    std::unique_ptr<juce::AudioFormatReader> reader;
};

class MemoryInput final : public AudioInput
{
public:
    MemoryInput (juce::AudioBuffer<float> audioIn, double sampleRateIn)
        : audio (std::move (audioIn)), rate (sampleRateIn)
    {
    }

    int numChannels() const override { return audio.getNumChannels(); }
    double sampleRate() const override { return rate; }
    std::int64_t length() const override { return audio.getNumSamples(); }

    void read (juce::AudioBuffer<float>& block, std::int64_t position, int numSamples) override
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            block.copyFrom (c, 0, audio, c, (int)position, numSamples);
    }

private:
    juce::AudioBuffer<float> audio;
    double rate;
};
} // namespace morvelt::render
