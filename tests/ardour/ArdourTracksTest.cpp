// Ardour finds Morvelt in either format, runs it on a stereo and a mono track as Ardour's GUI makes
// them, and its exports carry the sound the settings made, before saving and after reopening.

#include "ArdourOutput.h"
#include "ArdourSession.h"

namespace morvelt::test
{
namespace
{
TEST_F (ArdourSessionTest, ScannerFindsTheVst3BundleWithItsIdentity)
{
    const auto& run = runs[Format::vst3];
    ASSERT_EQ (run.scan.exitCode, 0) << run.scan.output;
    const auto caches =
        run.root.getChildFile ("cache/ardour7/vst").findChildFiles (juce::File::findFiles, false, "*.v3i");
    ASSERT_EQ (caches.size(), 1);
    const auto cache = juce::parseXML (caches[0]);
    ASSERT_NE (cache, nullptr);
    const auto* info = cache->getChildByName ("VST3Info");
    ASSERT_NE (info, nullptr);
    EXPECT_EQ (info->getStringAttribute ("name"), "Morvelt");
    EXPECT_EQ (info->getStringAttribute ("vendor"), "Drossmere");
    EXPECT_EQ (info->getStringAttribute ("category"), "Fx");
    EXPECT_EQ (info->getStringAttribute ("version"), MORVELT_VERSION);
    EXPECT_EQ (info->getIntAttribute ("n_inputs"), 2);
    EXPECT_EQ (info->getIntAttribute ("n_outputs"), 2);
    EXPECT_EQ (info->getIntAttribute ("n_midi_inputs"), 0);
}

// Ardour finds the LV2 bundle in ~/.lv2 by itself and lists it under its URI, stereo in and out.
TEST_F (ArdourSessionTest, ArdourListsTheLv2BundleUnderItsUri)
{
    const juce::String output (runs[Format::lv2].steps["create"].output);
    EXPECT_TRUE (output.contains ("LISTED 2|Morvelt|Drossmere|" MORVELT_LV2_URI "|2|2\n")) << output;
}

TEST_F (ArdourSessionTest, EveryStepRunsToItsEnd)
{
    for (const auto format : formats)
    {
        for (const auto& [step, result] : runs[format].steps)
        {
            SCOPED_TRACE (std::string (nameOf (format)) + " " + step);
            EXPECT_EQ (result.exitCode, 0) << result.output;
            EXPECT_TRUE (juce::String (result.output).contains ("\nDONE")) << result.output;
        }
    }
}

// The mono track is strict I/O: Ardour runs the plug-in with one input and one output, and for
// LV2, whose plug-in declares stereo ports only, connects the one input it has.
TEST_F (ArdourSessionTest, TracksRunMorveltOnTheirOwnChannelCount)
{
    for (const auto format : formats)
    {
        SCOPED_TRACE (nameOf (format));
        const juce::String output (runs[format].steps["insert"].output);
        EXPECT_TRUE (output.contains ("STREAMS Stereo 2 2")) << output;
        EXPECT_TRUE (output.contains ("STREAMS Mono 1 1")) << output;
    }
}

// With its default settings Morvelt drives a sine into its curves: harmonics appear, on the mono
// track as on the stereo one (the mono track would be silent if the plug-in refused its buffers).
TEST_F (ArdourSessionTest, DefaultSettingsAddHarmonicsOnBothTracks)
{
    for (const auto format : formats)
    {
        const auto dry = exported (runs[format], "dry");
        const auto processed = exported (runs[format], "default");
        ASSERT_TRUE (coversMeasuredPart (dry)) << nameOf (format);
        ASSERT_TRUE (coversMeasuredPart (processed)) << nameOf (format);

        for (const auto& track : tracks)
        {
            SCOPED_TRACE (std::string (nameOf (format)) + " " + track.name);
            EXPECT_GT (toneDb (processed, track.frequency), toneDb (dry, track.frequency) - 20.0);
            EXPECT_LT (harmonicsDb (dry, track.frequency), -80.0);
            EXPECT_GT (harmonicsDb (processed, track.frequency), -40.0);
        }
    }
}

// Both mixes at 0 and the output gain at -6 dB: the track's tone drops by exactly 6.0 dB, unless
// the plug-in is bypassed (the mono track), before saving and after reopening alike.
TEST_F (ArdourSessionTest, SettingsFromTheHostShapeTheLevelBeforeAndAfterReopening)
{
    for (const auto format : formats)
    {
        const auto dry = exported (runs[format], "dry");
        const auto saved = exported (runs[format], "saved");
        const auto reopened = exported (runs[format], "reopened");

        for (const auto& track : tracks)
        {
            SCOPED_TRACE (std::string (nameOf (format)) + " " + track.name);
            const auto expectedChange = track.settings.at ("Bypass") == "On" ? 0.0 : -6.0;
            const auto dryLevel = toneDb (dry, track.frequency);
            EXPECT_NEAR (toneDb (saved, track.frequency) - dryLevel, expectedChange, 0.01);
            EXPECT_NEAR (toneDb (reopened, track.frequency) - dryLevel, expectedChange, 0.01);
        }
    }
}
} // namespace
} // namespace morvelt::test
