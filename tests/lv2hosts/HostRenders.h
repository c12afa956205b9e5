#pragma once

// What the tests of Morvelt's LV2 bundle in other programs share: settings given as port values,
// the offline render of the same setting through the VST3 bundle, and the sample-for-sample
// comparison of the two.

#include "../host/Lv2Fixture.h"
#include "../tools/RenderTool.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace morvelt::test
{
// Port values as a host's user types them: the port's symbol and a number in its own units (a
// curve as the value of its scale point).
using PortSetting = std::vector<std::pair<std::string, std::string>>;

// Every program that loads LV2 plug-ins through lilv finds the tested bundle, and only that one,
// through LV2_PATH.
inline void findTheTestedLv2BundleOnly()
{
    const auto folder = juce::File (testedBundle (Format::lv2)).getParentDirectory().getFullPathName();
    setenv ("LV2_PATH", folder.toRawUTF8(), 1);
}

// The golden input as 32-bit float samples, which every host hands to the plug-in unchanged.
inline juce::File writeFloatInput (const juce::File& folder)
{
    const auto golden = juce::File (MORVELT_TEST_DATA).getChildFile ("golden-in.wav");
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (golden.createInputStream().release(), true));
    const auto input = folder.getChildFile ("input.wav");
    if (reader != nullptr)
        writeWav (input, readWav (golden), reader->sampleRate);
    return input;
}

// The value as morvelt-render takes it: a curve by its name, any other number as it is.
inline std::string renderToolText (const std::string& symbol, const std::string& value)
{
    for (const auto& [label, pointValue] : lv2Bundle().parameter (symbol).scalePoints)
        if (pointValue == std::stof (value))
            return label;
    return value;
}

// The offline render of the input with the port values, through the VST3 bundle: the reference that
// every host's render must equal. Empty when the tool failed, which it says.
inline std::vector<std::vector<float>> vst3Render (const juce::File& input, const PortSetting& ports,
                                                   const juce::File& output)
{
    juce::StringArray arguments{ input.getFullPathName(),    "-o", output.getFullPathName(), "--float", "--plugin",
                                 testedBundle (Format::vst3) };
    for (const auto& [symbol, value] : ports)
        arguments.addArray ({ "--set", symbol + "=" + renderToolText (symbol, value) });
    const auto result = runTool (arguments);
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return readWav (output);
}

inline void expectSameSamples (const std::vector<std::vector<float>>& actual,
                               const std::vector<std::vector<float>>& expected)
{
    ASSERT_FALSE (expected.empty());
    ASSERT_EQ (actual.size(), expected.size()) << "channels";
    for (size_t channel = 0; channel < expected.size(); ++channel)
    {
        SCOPED_TRACE ("channel " + std::to_string (channel));
        ASSERT_EQ (actual[channel].size(), expected[channel].size()) << "samples";
        const auto [first, firstActual] =
            std::mismatch (expected[channel].begin(), expected[channel].end(), actual[channel].begin());
        EXPECT_EQ (first, expected[channel].end()) << "first differs at sample " << (first - expected[channel].begin())
                                                   << ": " << *firstActual << " where the VST3 render has " << *first;
    }
}

// A folder of the test's own, holding the golden input as float samples, and the tested bundle on
// LV2_PATH.
class HostRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        findTheTestedLv2BundleOnly();
        input = writeFloatInput (folder);
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();
    juce::File input;
};
} // namespace morvelt::test
