// The factory presets as LV2 hosts meet them: declared inside Morvelt.lv2, listed by name by lilv
// and lv2info, and applied with lilv's preset API.

#include "../RunProgram.h"
#include "FactoryPresetCases.h"
#include "Lv2Fixture.h"

#include <algorithm>

namespace morvelt::test
{
namespace
{
using presets::FactoryPreset;

std::string presetUriOf (const std::string& name)
{
    for (const auto& preset : lv2Bundle().presets())
        if (preset.label == name)
            return preset.uri;
    ADD_FAILURE() << "lilv finds no preset labelled " << name;
    return {};
}

struct Lv2FactoryPreset : ::testing::TestWithParam<std::string>
{
    const FactoryPreset& preset = *presets::findFactoryPreset (GetParam());
};
} // namespace

TEST (Lv2FactoryPresets, LilvListsEveryPresetByItsNameAndNoOther)
{
    std::vector<std::string> labels;
    for (const auto& preset : lv2Bundle().presets())
        labels.push_back (preset.label);

    auto names = presetNames();
    std::sort (labels.begin(), labels.end());
    std::sort (names.begin(), names.end());
    EXPECT_EQ (labels, names);
}

TEST (Lv2FactoryPresets, Lv2infoListsThemByName)
{
    const juce::String lv2Path ("LV2_PATH=" +
                                juce::File (testedBundle (Format::lv2)).getParentDirectory().getFullPathName());
    const auto result = runProgram ({ "env", lv2Path, MORVELT_LV2INFO, MORVELT_LV2_URI });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto presetSection = juce::String (result.output).fromFirstOccurrenceOf ("Presets:", false, false);
    for (const auto& name : presetNames())
        EXPECT_TRUE (presetSection.contains ("         " + juce::String (name) + "\n")) << name << "\n"
                                                                                        << result.output;
}

TEST (Lv2FactoryPresets, AnUnknownPresetIsRefused)
{
    Lv2Instance instance (lv2Bundle(), 48000.0, 512);
    EXPECT_THROW (instance.applyPreset (MORVELT_LV2_URI "/presets/no-such-sound"), HostError);
}

TEST_P (Lv2FactoryPreset, SetsExactlyItsValuesAndRendersAsTheVst3Preset)
{
    Lv2Instance instance (lv2Bundle(), 48000.0, 512);
    instance.applyPreset (presetUriOf (preset.name));

    // The plug-in snaps values to steps of 0.01 and more, computed in float: -0.8 dB becomes
    // -0.79999924. A value off by a step is off by a hundred times this.
    constexpr float valueTolerance = 1.0e-4f;
    const auto values = instance.heldValues();
    for (const auto& [id, text] : presets::settingsOf (preset))
        EXPECT_NEAR (values.at (id), lv2ValueOf (lv2Bundle().parameter (id), text), valueTolerance) << id;

    // The host's ports take the same values from the preset.
    EXPECT_EQ (instance.portValues(), values);

    Track vst3 (2);
    vst3.instance.loadPreset (bytesOf (vst3PresetFileOf (preset)));
    EXPECT_EQ (renderLv2 (instance, presetTestSignal(), 512), vst3.run (presetTestSignal()));
}

// Most LV2 hosts apply a preset by its port values alone, without the plug-in's state.
TEST_P (Lv2FactoryPreset, ItsPortValuesAloneGiveItsSound)
{
    Lv2Instance instance (lv2Bundle(), 48000.0, 512);
    instance.applyPresetPortValues (presetUriOf (preset.name));

    Track vst3 (2);
    vst3.instance.loadPreset (bytesOf (vst3PresetFileOf (preset)));
    EXPECT_EQ (renderLv2 (instance, presetTestSignal(), 512), vst3.run (presetTestSignal()));
}

INSTANTIATE_TEST_SUITE_P (EveryPreset, Lv2FactoryPreset, ::testing::ValuesIn (presetNames()), presetCaseName);
} // namespace morvelt::test
