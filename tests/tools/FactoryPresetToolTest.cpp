/*
 * Checks the table of factory presets, and the render tool's options for them, against each other
 * and against the plug-in. Some tests read the table or run the tool once, to list the presets or
 * to refuse an unknown name; the parameterised ones run once for each preset name they are given.
 * Their renders go through renderDemo, which runs the tool into the fixture's folder and reads the
 * WAV file back, so that a preset can be compared exactly with hand-set values, or by level with
 * the dry phrase.
 */
#include "RenderTool.h"

#include "FactoryPresetCases.h"
#include "PluginHost.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace morvelt::test
{
namespace
{
using presets::FactoryPreset;
using presets::factoryPresets;

// The name must be one from the table, because the pointer found is dereferenced at once. The
// callers pass their test parameter, which comes from presetNames.
const FactoryPreset& presetNamed (const std::string& name)
{
    return *presets::findFactoryPreset (name);
}

// Each pair becomes two arguments, so drive1 with 12 gives "--set" and "drive1=12", in the order
// of the settings.
juce::StringArray handSetArguments (const std::vector<std::pair<std::string, std::string>>& settings)
{
    juce::StringArray arguments;
    for (const auto& [id, value] : settings)
        arguments.addArray ({ "--set", juce::String (id) + "=" + value });
    return arguments;
}

struct Levels
{
    double rmsDb, peakDb;
};

Levels levelsOf (const std::vector<std::vector<float>>& channels)
{
    double sumOfSquares = 0.0, peak = 0.0;
    std::size_t count = 0;
    for (const auto& channel : channels)
        for (const auto sample : channel)
        {
            sumOfSquares += (double)sample * sample;
            peak = std::max (peak, (double)std::fabs (sample));
            ++count;
        }
    return { 10.0 * std::log10 (sumOfSquares / (double)count), 20.0 * std::log10 (peak) };
}

struct FactoryPresetRender : RenderToolTest, ::testing::WithParamInterface<std::string>
{
    // The demo phrase through the tool; the dry phrase beside it.
    std::vector<std::vector<float>> renderDemo (const juce::StringArray& arguments, const juce::String& name)
    {
        // The name keeps the renders of one test apart: two that are compared need different
        // names, or the second would write to the first one's path.
        const auto out = folder.getChildFile (name + ".wav");
        juce::StringArray command{ "--float", "-o", out.getFullPathName() };
        command.addArray (arguments);
        const auto result = runTool (command);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readWav (out);
    }

    // Call renderDemo with the same name first, since this only reads the file which that run
    // leaves behind.
    std::vector<std::vector<float>> dryDemo (const juce::String& name)
    {
        return readWav (folder.getChildFile (name + "-dry.wav"));
    }
};

using LevelMatchedPreset = FactoryPresetRender;
} // namespace

TEST (FactoryPresetTable, NamesAreUniqueFileNamesAndEachPresetIsItsOwnSound)
{
    const auto count = std::size (factoryPresets);
    EXPECT_GE (count, 12u);
    EXPECT_LE (count, 16u);

    // Names are compared in lower case because some file systems, and the tool's own lookup, do
    // not tell cases apart.
    std::set<std::string> lowerCaseNames;
    std::set<std::vector<std::pair<std::string, std::string>>> settings;

    for (const auto& preset : factoryPresets)
    {
        const juce::String name (preset.name);
        EXPECT_TRUE (name.isNotEmpty() && name.trim() == name) << preset.name;
        EXPECT_TRUE (name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -"))
            << preset.name << " is not a file name on every platform";
        EXPECT_TRUE (lowerCaseNames.insert (name.toLowerCase().toStdString()).second) << preset.name;

        const juce::String description (preset.description);
        EXPECT_TRUE (description.isNotEmpty() && !description.containsAnyOf ("\r\n")) << preset.name;

        EXPECT_TRUE (settings.insert (presets::settingsOf (preset)).second) << preset.name << " repeats a preset";
    }
}

TEST (FactoryPresetTable, InitHoldsThePluginsDefaults)
{
    const auto* init = presets::findFactoryPreset (defaultsPreset);
    ASSERT_NE (init, nullptr);

    const auto plugin = loadPlugin (testedBundle (Format::vst3));
    for (const auto& [id, value] : presets::settingsOf (*init))
        EXPECT_EQ (comparableValue (value), comparableValue (plugin->find (id).defaultText)) << id;
}

TEST_F (RenderToolTest, ListsThePresetsWithWhatEachIsFor)
{
    const auto result = runTool ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto lines = juce::StringArray::fromLines (juce::String (result.output).trim());
    // Stops here on a wrong count, since the loop pairs line i with preset i and so also checks
    // the order.
    ASSERT_EQ ((size_t)lines.size(), std::size (factoryPresets)) << result.output;
    for (size_t i = 0; i < std::size (factoryPresets); ++i)
    {
        EXPECT_TRUE (lines[(int)i].startsWith (factoryPresets[i].name)) << lines[(int)i];
        EXPECT_TRUE (lines[(int)i].endsWith (factoryPresets[i].description)) << lines[(int)i];
    }
}

TEST_F (RenderToolTest, AnUnknownPresetIsRefusedWithTheListOfNames)
{
    const auto out = folder.getChildFile ("out.wav");
    const auto result = runTool ({ "--preset", "No Such Sound", "-o", out.getFullPathName() });

    EXPECT_EQ (result.exitCode, 2);
    EXPECT_NE (result.output.find ("No Such Sound"), std::string::npos) << result.output;
    for (const auto& preset : factoryPresets)
        EXPECT_NE (result.output.find (preset.name), std::string::npos) << preset.name << "\n" << result.output;
    EXPECT_FALSE (out.exists());
}

TEST_P (FactoryPresetRender, SetsExactlyItsValuesInAnyLetterCase)
{
    const auto& preset = presetNamed (GetParam());
    const auto result = runTool ({ "--preset", juce::String (preset.name).toUpperCase(), "--list" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto plugin = loadPlugin (testedBundle (Format::vst3));
    for (const auto& [id, value] : presets::settingsOf (preset))
    {
        // The closing bracket belongs to the search text, so that an id cannot match the beginning
        // of a longer one.
        const auto line = "(VST3 " + plugin->find (id).hostId + "): ";
        const auto lineStart = result.output.find (line);
        ASSERT_NE (lineStart, std::string::npos) << id << "\n" << result.output;
        // The search starts at this parameter's own line, and 6 is the length of ", now ", so
        // "now" is the index of the value's first character.
        const auto now = result.output.find (", now ", lineStart) + 6;
        // The line ends in "\n", or in "\r\n" where the tool runs on Windows.
        const auto shown = result.output.substr (now, result.output.find_first_of ("\r\n", now) - now);
        EXPECT_EQ (comparableValue (shown), comparableValue (value)) << id;
    }
}

TEST_P (FactoryPresetRender, RendersTheSameBitsAsItsValuesSetByHand)
{
    const auto& preset = presetNamed (GetParam());
    const auto settings = presets::settingsOf (preset);

    EXPECT_EQ (renderDemo ({ "--preset", preset.name }, "preset"), renderDemo (handSetArguments (settings), "hand"));

    // --set after --preset adjusts the preset.
    auto adjusted = settings;
    // Both sides get the same change only while outputGain is the last of a preset's settings; a
    // new setting placed after it would be overwritten here instead.
    adjusted.back().second = "-12";
    EXPECT_EQ (renderDemo ({ "--preset", preset.name, "--set", "outputGain=-12" }, "adjusted"),
               renderDemo (handSetArguments (adjusted), "adjusted-by-hand"));
}

// Switching presets compares sound, not loudness, and no preset clips the demo phrase.
TEST_P (LevelMatchedPreset, IsWithin3DecibelsOfTheDryDemoPhraseAndBelowFullScale)
{
    const auto wet = levelsOf (renderDemo ({ "--preset", GetParam() }, "wet"));
    const auto dry = levelsOf (dryDemo ("wet"));

    // The limit holds both ways: a dry phrase at -20 dB allows a preset from -23 to -17 dB. The
    // peak limit below is about 0.989 of full scale.
    EXPECT_NEAR (wet.rmsDb, dry.rmsDb, 3.0) << "dry RMS " << dry.rmsDb << " dBFS";
    EXPECT_LE (wet.peakDb, -0.1);
}

INSTANTIATE_TEST_SUITE_P (EveryPreset, FactoryPresetRender, ::testing::ValuesIn (presetNames()), presetCaseName);
// The alias gives the level test a suite name of its own, so it can run on a shorter list than the
// other parameterised tests.
INSTANTIATE_TEST_SUITE_P (EveryPresetButTheDefaults, LevelMatchedPreset, ::testing::ValuesIn (presetNames (false)),
                          presetCaseName);
} // namespace morvelt::test
