#pragma once

#include "../RunProgram.h"
#include "../host/HostFixture.h"
#include "../host/WavFile.h"

#include <cstdlib>

namespace morvelt::test
{
// The render tool the build made, or an installed copy when the environment names one
// (MORVELT_TEST_RENDER_TOOL), which then finds its bundle as a user's copy does.
inline juce::String testedRenderTool()
{
    const auto* installed = std::getenv ("MORVELT_TEST_RENDER_TOOL");
    return installed != nullptr ? juce::String (installed) : juce::String (MORVELT_RENDER_TOOL);
}

// Runs morvelt-render with the given arguments; answers its exit code and everything it printed.
inline ProgramResult runTool (const juce::StringArray& arguments, int timeoutMs = 120000)
{
    auto command = ownProgram (testedRenderTool());
    command.addArray (arguments);
    return runProgram (command, timeoutMs);
}

inline void writeAudioFile (juce::AudioFormat& format, const juce::File& file,
                            const std::vector<std::vector<float>>& channels, double rate, int bits)
{
    juce::AudioBuffer<float> audio ((int)channels.size(), (int)channels.front().size());
    for (size_t c = 0; c < channels.size(); ++c)
        audio.copyFrom ((int)c, 0, channels[c].data(), (int)channels[c].size());

    file.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (file.createOutputStream().release(), rate, (unsigned)channels.size(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

inline void writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate,
                      int bits = 32)
{
    juce::WavAudioFormat wav;
    writeAudioFile (wav, file, channels, rate, bits);
}

// A setting away from the defaults, in the plug-in's own units, as the tool and a track take it.
inline const std::pair<const char*, const char*> setting[]{
    { "freq1", "820" },  { "type1", "Tube" }, { "drive1", "11" },  { "mix1", "0.6" },
    { "freq2", "3900" }, { "q2", "4" },       { "type2", "Fuzz" }, { "outputGain", "-3" },
};

inline juce::StringArray settingArguments()
{
    juce::StringArray arguments;
    for (const auto& [id, value] : setting)
        arguments.addArray ({ "--set", juce::String (id) + "=" + value });
    return arguments;
}

// Each test gets a folder of its own for the files it renders.
struct RenderToolTest : ::testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace morvelt::test
