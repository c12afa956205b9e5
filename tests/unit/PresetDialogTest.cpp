// The editor menu's questions and messages, answered as a user answers them: saving under a
// name, a name refused and asked again, replacing a preset only when the user says so, and a bad
// file's message. The dialogs are real windows, so these run on a display.

#include "../MessageLoop.h"
#include "PresetFixture.h"

#include <gtest/gtest.h>

namespace
{
using morvelt::test::deliverPendingMessages;
using morvelt::test::PresetFixture;

// Modal results passed to exitModalState; the enum is unscoped so that they convert to the int it
// takes.
enum Answer
{
    cancel = 0,
    confirm = 1
};

struct PresetDialogs : PresetFixture
{
    // Asks the menu again on each call, since answering one dialog can bring up another. Don't
    // keep the reference across answer().
    juce::AlertWindow& dialog() const
    {
        auto* shown = menu.getDialog();
        EXPECT_NE (shown, nullptr);
        EXPECT_TRUE (shown != nullptr && shown->isShowing());
        return *shown;
    }

    void answer (Answer button, const juce::String& name = {})
    {
        // Without a name the text field is left alone, so the same call can answer a plain
        // question or message.
        if (name.isNotEmpty())
            dialog().getTextEditor ("name")->setText (name);
        // JUCE hands the modal result to the dialog's callback through the message loop, so the
        // pending messages must run before a test looks at what the answer did.
        dialog().exitModalState (button);
        deliverPendingMessages();
    }

    juce::MemoryBlock contentsOf (const juce::File& file) const
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        return bytes;
    }
};

TEST_F (PresetDialogs, SavingAsksForANameAgainUntilItIsAFileNameOnEveryPlatform)
{
    apply ("Synth Grit");
    menu.askToSave();
    answer (confirm, "Lead: live");
    EXPECT_TRUE (dialog().getDescription().contains ("cannot contain")) << dialog().getDescription();
    EXPECT_EQ (dialog().getTextEditorContents ("name"), "Lead: live");
    EXPECT_TRUE (library.userPresets().isEmpty());

    answer (confirm, "Lead live");
    EXPECT_EQ (menu.getDialog(), nullptr);
    ASSERT_EQ (library.userPresets().size(), 1);
    EXPECT_EQ (library.userPresets()[0].getFileName(), "Lead live.vstpreset");

    // Moves away from the saved sound first; otherwise the check below would pass even if load did
    // nothing.
    apply ("Init");
    menu.load (library.userPresets()[0]);
    EXPECT_TRUE (library.holds (library.factorySettings (*morvelt::presets::findFactoryPreset ("Synth Grit"))));
}

TEST_F (PresetDialogs, AnExistingPresetIsReplacedOnlyWhenTheUserSaysSo)
{
    apply ("Bass Warmth");
    ASSERT_EQ (library.save (library.userPresetFile ("Bass")), "");
    const auto file = library.userPresetFile ("Bass");
    const auto before = contentsOf (file);

    // Other settings than those in the file, so that a replacement has to change its bytes.
    apply ("Tape Bass");
    menu.askToSave();
    answer (confirm, "Bass");
    EXPECT_TRUE (dialog().getDescription().contains ("exists already")) << dialog().getDescription();
    answer (cancel);
    EXPECT_EQ (menu.getDialog(), nullptr);
    EXPECT_EQ (contentsOf (file), before);

    menu.askToSave();
    answer (confirm, "Bass");
    // The first confirm gives the name, this one agrees to the replacement.
    answer (confirm);
    EXPECT_NE (contentsOf (file), before);
    apply ("Init");
    menu.load (file);
    EXPECT_TRUE (library.holds (library.factorySettings (*morvelt::presets::findFactoryPreset ("Tape Bass"))));
}

TEST_F (PresetDialogs, ABadFileIsRefusedWithAMessageThatNamesIt)
{
    apply ("Drum Presence");
    const auto before = shownValues();
    // The bytes begin with the letters VST3, so looking at the first four alone would not be
    // enough to refuse the file.
    const auto file = writeFile ("Broken.vstpreset", juce::MemoryBlock ("VST3 but nothing more", 21));

    menu.load (file);
    EXPECT_TRUE (dialog().getDescription().contains (file.getFullPathName())) << dialog().getDescription();
    EXPECT_EQ (shownValues(), before);
    answer (confirm);
    EXPECT_EQ (menu.getDialog(), nullptr);
}
} // namespace
