#include "ArdourOutput.h"
#include "ArdourSession.h"

namespace morvelt::test
{
namespace
{
// The Debian package's bundles and presets where the package puts them, /usr/lib/vst3,
// /usr/lib/lv2 and /usr/share/vst3/presets, seen through a private view of /usr: an overlay in a
// mount namespace of the test's own, so that the system itself is never touched. Ardour's VST3
// scanner runs on the bundle there as Ardour's own rescan runs it on every bundle of those folders.
class ArdourWithThePackage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (root.createDirectory());
        makeFreshUser (root);
        const auto scan = withThePackageInstalled (
            { "env", "LD_LIBRARY_PATH=" MORVELT_ARDOUR_LIBRARIES, scanner, "-f", "/usr/lib/vst3/Morvelt.vst3" });
        ASSERT_EQ (scan.exitCode, 0) << scan.output;
    }

    void TearDown() override { root.deleteRecursively(); }

    static ProgramResult withThePackageInstalled (const juce::StringArray& command)
    {
        juce::StringArray wrapped{ "unshare",
                                   "--mount",
                                   "sh",
                                   "-c",
                                   "mount -t overlay overlay -o lowerdir=\"$0\"/usr:/usr /usr && exec \"$@\"",
                                   MORVELT_UNPACKED_DEB };
        wrapped.addArray (command);
        return runCommand (wrapped, 120000);
    }

    ProgramResult runStep (const char* step, const juce::String& settings)
    {
        const auto settingsFile = root.getChildFile ("settings.lua");
        if (!settingsFile.replaceWithText (settings))
            return { -1, "could not write the settings" };
        return withThePackageInstalled (
            { MORVELT_ARDOUR_LUA, MORVELT_SESSION_SCRIPT, step, root.getChildFile ("session").getFullPathName(),
              root.getChildFile ("export").getFullPathName(), settingsFile.getFullPathName() });
    }

    const juce::TemporaryFile rootName;
    const juce::File root = rootName.getFile();
};

// Ardour finds Morvelt in both formats in its default folders, with no search path of ours.
TEST_F (ArdourWithThePackage, ListsMorveltFromTheSystemFolders)
{
    const auto listed = runStep ("list", settingsHead (Format::vst3) + ", tracks = {} }\n");
    const juce::String output (listed.output);
    EXPECT_TRUE (output.contains ("LISTED 7|Morvelt|Drossmere|ABCDEF019182FAEB4472736D4D727674|2|2\n")) << output;
    EXPECT_TRUE (output.contains ("LISTED 2|Morvelt|Drossmere|" MORVELT_LV2_URI "|2|2\n")) << output;
}

// Ardour finds the packaged factory presets through its own preset search path and applies each
// of them in turn, reading the preset's values after each.
TEST_F (ArdourWithThePackage, AppliesEveryFactoryPresetFromTheSystemFolder)
{
    const auto& stereo = tracks[0];
    const auto settings = settingsHead (Format::vst3) + ", tracks = { { " + toneSettings (stereo) +
                          ", presets = " + luaList (presetNames()) + " } } }\n";
    for (const auto* step : { "create", "insert" })
    {
        const auto result = runStep (step, settings);
        ASSERT_EQ (result.exitCode, 0) << step << "\n" << result.output;
    }
    const auto presetStep = runStep ("preset", settings);
    EXPECT_EQ (presetStep.exitCode, 0) << presetStep.output;
    expectPresetsAppliedWithTheirValues (presetStep.output, stereo.name, presetNames());
}
} // namespace
} // namespace morvelt::test
