/*
 * Recreates install layouts as empty files under a temporary root and checks which manual is found
 * from the binary's path. The search gets two starting points, the binary and a folder of
 * installed programs, here "programs" under the same root. A second test makes sure that a
 * similarly named file is not taken for the manual.
 */
#include "Manual.h"

#include <gtest/gtest.h>

// Where each package puts the plug-in, the application and the manual, under a scratch root: the
// manual is found from the binary as it lies there.
TEST (Manual, IsFoundWhereEachPackagePutsIt)
{
    struct Layout
    {
        const char *what, *binary, *manual;
    };
    // In the last two layouts the manual lies under "programs", apart from the binary, so it must
    // be found through the second argument.
    const Layout layouts[]{
        { "the .deb's VST3 plug-in", "usr/lib/vst3/Morvelt.vst3/Contents/x86_64-linux/Morvelt.so",
          "usr/share/doc/morvelt/manual/index.html" },
        { "the .deb's LV2 plug-in", "usr/lib/lv2/Morvelt.lv2/libMorvelt.so",
          "usr/share/doc/morvelt/manual/index.html" },
        { "the .deb's application", "usr/bin/morvelt", "usr/share/doc/morvelt/manual/index.html" },
        { "the tarball, unpacked anywhere", "home/me/morvelt-1.1.0/lib/lv2/Morvelt.lv2/libMorvelt.so",
          "home/me/morvelt-1.1.0/share/doc/morvelt/manual/index.html" },
        { "a build", "src/build/Morvelt_artefacts/Release/Standalone/morvelt", "src/build/manual/index.html" },
        { "the Windows zip, unpacked", "zip/Morvelt.vst3/Contents/x86_64-win/Morvelt.vst3", "zip/Manual/index.html" },
        { "a plug-in copied into ~/.vst3, the .deb's manual",
          "home/me/.vst3/Morvelt.vst3/Contents/x86_64-linux/Morvelt.so",
          "programs/share/doc/morvelt/manual/index.html" },
        { "the Windows installer's plug-in", "Common Files/VST3/Morvelt.vst3/Contents/x86_64-win/Morvelt.vst3",
          "programs/Drossmere/Morvelt/Manual/index.html" },
    };

    for (const auto& layout : layouts)
    {
        // A fresh root for each layout, so that one layout's manual cannot answer for the next.
        const juce::TemporaryFile scratch;
        const auto root = scratch.getFile();
        const auto binary = root.getChildFile (layout.binary);
        const auto manual = root.getChildFile (layout.manual);
        // Creating a file also creates its parent folders; the contents do not matter here.
        ASSERT_TRUE (binary.create() && manual.create());

        // On a case-insensitive file system (Windows), "Manual" and "manual" are the same folder.
        const auto found = morvelt::manual::find (binary, root.getChildFile ("programs"));
        EXPECT_TRUE (found.getFullPathName().equalsIgnoreCase (manual.getFullPathName()))
            << layout.what << ": found " << found.getFullPathName();
        // The temporary file's own cleanup does not remove a folder that still has contents.
        root.deleteRecursively();
    }
}

TEST (Manual, IsNotFoundWhereNoPackagePutIt)
{
    const juce::TemporaryFile scratch;
    const auto root = scratch.getFile();
    const auto binary = root.getChildFile ("home/me/.lv2/Morvelt.lv2/libMorvelt.so");
    // The decoy shares the ancestor home/me with the binary, and "programs" is never created, so
    // the search must also cope with a missing folder.
    ASSERT_TRUE (binary.create() && root.getChildFile ("home/me/Documents/manual.html").create());

    EXPECT_EQ (morvelt::manual::find (binary, root.getChildFile ("programs")), juce::File());
    root.deleteRecursively();
}
