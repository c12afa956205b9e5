// Parameters set through Ardour's controls (the LV2 plug-in's are its control ports): what the
// plug-in holds and what Ardour reads across saving and reopening, and a port's automation heard.

#include "ArdourOutput.h"
#include "ArdourSession.h"

namespace morvelt::test
{
namespace
{
TEST_F (ArdourSessionTest, ReopenedVst3SessionHasEveryParameterAsSaved)
{
    auto& run = runs[Format::vst3];
    const auto before = parametersPrinted (run.steps["set"].output);
    const auto after = parametersPrinted (run.steps["reopen"].output);
    Instance instance (bundle());
    const auto infos = instance.parameters();

    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.name);
        ASSERT_EQ (before.count (track.name), 1u) << run.steps["set"].output;
        ASSERT_EQ (after.count (track.name), 1u) << run.steps["reopen"].output;
        ASSERT_EQ (before.at (track.name).size(), infos.size());
        ASSERT_EQ (after.at (track.name).size(), infos.size());

        for (size_t i = 0; i < infos.size(); ++i)
        {
            const auto title = toUtf8 (infos[i].title);
            SCOPED_TRACE (title);
            const auto wanted = instance.valueFromText (infos[i].id, track.settings.at (title));
            EXPECT_EQ (before.at (track.name)[i].label, title);
            EXPECT_NEAR (before.at (track.name)[i].value, wanted, 1e-6);
            EXPECT_NEAR (after.at (track.name)[i].value, wanted, 1e-6);
        }
    }
}

// What the LV2 plug-in held in Ardour, read back from the state Ardour saved after each step:
// the defaults after inserting it, and what Ardour set (each curve chosen by its name) after
// setting and after reopening the session.
TEST_F (ArdourSessionTest, Lv2PluginHoldsWhatArdourSetAfterInsertSaveAndReopen)
{
    const auto& held = runs[Format::lv2].heldByPlugin;

    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.name);
        const auto expected = expectedValues (track.settings);
        for (const auto& [step, wanted] :
             { std::pair{ "insert", defaultValues() }, std::pair{ "set", expected }, std::pair{ "reopen", expected } })
        {
            SCOPED_TRACE (step);
            ASSERT_EQ (held.count (step), 1u);
            ASSERT_EQ (held.at (step).count (track.name), 1u);
            const auto& values = held.at (step).at (track.name);
            ASSERT_EQ (values.size(), wanted.size());
            for (const auto& [uri, value] : wanted)
                EXPECT_NEAR (values.at (uri), value, 1e-5f) << uri;
        }
    }
}

// Ardour's own controls of the LV2 ports (its generic controls, automation lanes and Lua) read
// the defaults after inserting Morvelt, and what Ardour set after setting and after reopening the
// session: the output gain at -6 dB, each curve at its scale point's value, not 0.
TEST_F (ArdourSessionTest, Lv2ControlsReadTheDefaultsThenWhatArdourSetAcrossReopening)
{
    const auto& steps = runs[Format::lv2].steps;
    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.name);
        auto defaults = lv2Controls (track, [] (const Lv2Parameter& parameter) { return parameter.defaultValue; });
        defaults["Enabled"] = 1.0;
        const auto set =
            lv2Controls (track, [&track] (const Lv2Parameter& parameter) { return valueToSend (parameter, track); });
        for (const auto& [step, wanted] :
             { std::pair{ "insert", defaults }, std::pair{ "set", set }, std::pair{ "reopen", set } })
        {
            SCOPED_TRACE (step);
            const auto read = parametersPrinted (steps.at (step).output);
            ASSERT_EQ (read.count (track.name), 1u) << steps.at (step).output;
            expectControlsRead (read.at (track.name), wanted);
        }
    }
}

// Automation drawn on the stereo track's LV2 output gain and played: its tone is as loud as with
// the gain at 0 dB until the automated second, and 12 dB softer after it; the mono track's tone,
// not automated, stays as it was.
TEST_F (ArdourSessionTest, AutomationOfAnLv2PortIsHeard)
{
    const auto& run = runs[Format::lv2];
    const auto& [from, to, atSecond, before, after] = outputGainAutomation;
    EXPECT_TRUE (
        juce::String (run.steps.at ("automate").output).contains ("AUTOMATED " + tracks[0].name + "|Out Gain|"))
        << run.steps.at ("automate").output;

    const auto automated = exported (run, "automated");
    const auto preset = exported (run, "preset");
    ASSERT_TRUE (coversMeasuredPart (automated, after));
    ASSERT_TRUE (coversMeasuredPart (preset, before));

    const auto& stereo = tracks[0];
    const auto presetGain = std::stod (presets::findFactoryPreset (stereo.factoryPreset)->outputGain);
    EXPECT_NEAR (toneDb (automated, stereo.frequency, before) - toneDb (preset, stereo.frequency, before),
                 from - presetGain, 0.01);
    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.name);
        EXPECT_NEAR (toneDb (automated, track.frequency, after) - toneDb (automated, track.frequency, before),
                     &track == &stereo ? to - from : 0.0, 0.01);
    }
}
} // namespace
} // namespace morvelt::test
