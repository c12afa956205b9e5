// Presets from Ardour's preset menu: the factory presets listed by name in either format, and
// applied with their values and, in VST3, their sound.

#include "ArdourOutput.h"
#include "ArdourSession.h"

namespace morvelt::test
{
namespace
{
// The labels of the presets that Ardour's preset menu lists for a track's Morvelt.
std::vector<std::string> presetsListed (const std::string& output, const std::string& trackName)
{
    std::vector<std::string> labels;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("PRESET " + trackName + "|"))
            labels.push_back (
                line.fromFirstOccurrenceOf ("|", false, false).upToFirstOccurrenceOf ("|", false, false).toStdString());
    std::sort (labels.begin(), labels.end());
    return labels;
}

// Ardour's preset menu lists every factory preset by its name, in either format (VST3: the files
// in ~/.vst3/presets; LV2: those inside the bundle). Applying an LV2 preset sets the plug-in's
// values to the preset's, as the state Ardour then saves shows, and Ardour's controls of the ports
// to the preset's values.
TEST_F (ArdourSessionTest, PresetsAreListedByNameAndLv2OnesApplyTheirValues)
{
    auto names = presetNames();
    std::sort (names.begin(), names.end());

    for (const auto format : formats)
        for (const auto& track : tracks)
            EXPECT_EQ (presetsListed (runs[format].steps.at ("preset").output, track.name), names)
                << nameOf (format) << " " << track.name << "\n"
                << runs[format].steps.at ("preset").output;

    const auto& held = runs[Format::lv2].heldByPlugin;
    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.name);
        std::map<std::string, std::string> settings;
        for (const auto& [id, text] : presets::settingsOf (*presets::findFactoryPreset (track.factoryPreset)))
            settings[lv2Bundle().parameter (id).label] = text;
        const auto wanted = expectedValues (settings);

        ASSERT_EQ (held.count ("preset"), 1u);
        ASSERT_EQ (held.at ("preset").count (track.name), 1u);
        const auto& values = held.at ("preset").at (track.name);
        ASSERT_EQ (values.size(), wanted.size());
        for (const auto& [uri, value] : wanted)
            EXPECT_NEAR (values.at (uri), value, 1e-5f) << uri;

        const auto applied = presetsApplied (runs[Format::lv2].steps.at ("preset").output, track.name);
        ASSERT_EQ (applied.size(), 1u);
        expectControlsRead (applied.front().parameters,
                            lv2Controls (track, [&settings] (const Lv2Parameter& parameter)
                                         { return lv2ValueOf (parameter, settings.at (parameter.label)); }));
    }
}

// Ardour applies every VST3 factory preset from ~/.vst3/presets in turn, and one it saved itself,
// on both tracks: each application returns (with a plug-in that calls Ardour 7.3 back from inside
// it, the first one froze Ardour for good), Ardour then reads the preset's values, and its export
// after the last one is the offline render of that preset, sample for sample.
TEST_F (ArdourSessionTest, Vst3PresetsApplyTheirValuesAndTheirSound)
{
    const auto& step = runs[Format::vst3].steps.at ("preset");
    auto labels = presetNames();
    labels.insert (labels.end(), { labels.front(), presetSavedInArdour });
    for (const auto& track : tracks)
        expectPresetsAppliedWithTheirValues (step.output, track.name, labels);

    const auto& stereo = tracks[0];
    const auto tone = sine ((size_t)sampleRate, stereo.frequency, sampleRate, toneAmplitude);
    Track offline (stereo.channels, sampleRate);
    offline.instance.loadPreset (bytesOf (vst3PresetFileOf (lastFactoryPreset())));
    const auto rendered = offline.run ({ tone, tone });

    const auto exportedChannels = readWav (runs[Format::vst3].root.getChildFile ("export/preset.wav"));
    ASSERT_EQ (exportedChannels.size(), rendered.size()) << step.output;
    for (size_t channel = 0; channel < rendered.size(); ++channel)
    {
        ASSERT_EQ (exportedChannels[channel].size(), rendered[channel].size());
        const auto difference =
            std::mismatch (rendered[channel].begin(), rendered[channel].end(), exportedChannels[channel].begin());
        EXPECT_EQ (difference.first, rendered[channel].end())
            << "channel " << channel << " differs first at sample " << (difference.first - rendered[channel].begin())
            << ": " << *difference.first << " rendered, " << *difference.second << " exported";
    }
}
} // namespace
} // namespace morvelt::test
