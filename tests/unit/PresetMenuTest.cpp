// The editor's preset menu as a user meets it: its entries, their ticks, and what picking one
// does to the parameters, as a host hears it.

#include "PresetFixture.h"

#include <gtest/gtest.h>

namespace
{
using morvelt::test::PresetFixture;
namespace presets = morvelt::presets;

// Lists one level of the menu in its order: the iterator does not enter submenus by default, so a
// submenu counts as a single item. The items are copies, which callers may keep and whose actions
// they may run.
std::vector<juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    return items;
}

// Gives the ticked texts in menu order. Tests compare the whole list, so a tick too many fails as
// surely as a missing one.
std::vector<juce::String> tickedIn (const juce::PopupMenu& menu)
{
    std::vector<juce::String> ticked;
    for (const auto& item : itemsOf (menu))
        if (item.isTicked)
            ticked.push_back (item.text);
    return ticked;
}

// What the host hears of the processor: each gesture's start and end, and each value it is sent.
struct HostRecord final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        // Only the index is recorded, not the value; the values are checked through the parameters
        // afterwards.
        events.push_back ("value " + juce::String (index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + juce::String (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + juce::String (index));
    }

    // One list for the three kinds of event, so that their order relative to each other can be
    // checked.
    std::vector<juce::String> events;
};

TEST_F (PresetFixture, TheMenuOffersThePresetsFirstThenTheirFilesThenAbout)
{
    std::vector<juce::String> entries;
    for (const auto& item : itemsOf (menu.create()))
        if (!item.isSeparator)
            entries.push_back (item.text);

    const std::vector<juce::String> expected{ "Factory presets",     "User presets",       "Save preset...",
                                              "Load preset file...", "Show preset folder", "Manual",
                                              "About Morvelt" };
    EXPECT_EQ (entries, expected);
}

TEST_F (PresetFixture, FactoryPresetsAreListedInTheTablesOrderWithWhatEachIsFor)
{
    const auto items = itemsOf (menu.factoryPresetsMenu());
    // Must hold before the loop, which uses one index for both the items and the table.
    ASSERT_EQ (items.size(), std::size (presets::factoryPresets));

    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& preset = presets::factoryPresets[i];
        EXPECT_EQ (items[i].text, preset.name);
        const auto* described = dynamic_cast<VantrelDescribedMenuItem*> (items[i].customComponent.get());
        ASSERT_NE (described, nullptr) << preset.name;
        EXPECT_EQ (described->getTitle(), preset.name);
        EXPECT_EQ (described->getDescription(), preset.description);
    }
}

TEST_F (PresetFixture, PickingEachFactoryPresetSetsItsValuesAsTheHostsControlsWouldAndTicksIt)
{
    // The plug-in as a host inserts it holds "Init", the defaults.
    EXPECT_EQ (tickedIn (menu.factoryPresetsMenu()), std::vector<juce::String>{ "Init" });

    for (size_t i = 0; i < std::size (presets::factoryPresets); ++i)
    {
        const auto& preset = presets::factoryPresets[i];
        HostRecord host;
        // Listens during this one pick only. The processor keeps a plain pointer to the listener,
        // so it has to be removed before host goes out of scope at the end of the pass.
        processor.addListener (&host);
        itemsOf (menu.factoryPresetsMenu())[i].action();
        processor.removeListener (&host);

        // One gesture around each value, parameter after parameter, as a host records a user's action.
        std::vector<juce::String> expectedEvents;
        // Gives "begin 0", "value 0", "end 0", "begin 1" and so on. Parameters whose value the
        // preset leaves as it was are expected too, so a pick may not skip them.
        for (int index = 0; index < processor.getParameters().size(); ++index)
            for (const char* event : { "begin ", "value ", "end " })
                expectedEvents.push_back (event + juce::String (index));
        EXPECT_EQ (host.events, expectedEvents) << preset.name;

        // The values a host's own controls give for the table's texts.
        for (const auto& [id, text] : presets::settingsOf (preset))
        {
            auto* parameter = processor.apvts.getParameter (id);
            // Both sides are turned into plain values by the parameter itself, so the text is
            // rounded to its range in the same way as the value that was set.
            EXPECT_EQ (parameter->convertFrom0to1 (parameter->getValue()),
                       parameter->convertFrom0to1 (parameter->getValueForText (text)))
                << preset.name << " " << id;
        }
        // Exactly one tick is expected, so two factory presets with equal settings would fail
        // here.
        EXPECT_EQ (tickedIn (menu.factoryPresetsMenu()), std::vector<juce::String>{ preset.name }) << preset.name;
    }
}

TEST_F (PresetFixture, UserPresetsAreListedByNameAsAPersonSortsThemAndTickedWhenTheyHold)
{
    // With no files the submenu still has one entry, a disabled one that says so.
    EXPECT_EQ (itemsOf (menu.userPresetsMenu()).size(), 1u);
    EXPECT_EQ (itemsOf (menu.userPresetsMenu())[0].text, "none yet");
    EXPECT_FALSE (itemsOf (menu.userPresetsMenu())[0].isEnabled);

    // Saved out of order on purpose. Compared character by character, "verse 10" would come before
    // "verse 9" because '1' is less than '9'; the menu must compare the numbers.
    for (const auto* name : { "verse 10", "Chorus", "verse 9" })
    {
        // Chorus gets the settings of Fuzz Lead and both verses those of Tape Bass, so two files
        // hold the same sound.
        apply (name[0] == 'C' ? "Fuzz Lead" : "Tape Bass");
        ASSERT_EQ (library.save (library.userPresetFile (name)), "");
    }
    apply ("Fuzz Lead");

    std::vector<juce::String> names;
    for (const auto& item : itemsOf (menu.userPresetsMenu()))
        names.push_back (item.text);
    EXPECT_EQ (names, (std::vector<juce::String>{ "Chorus", "verse 9", "verse 10" }));
    EXPECT_EQ (tickedIn (menu.userPresetsMenu()), std::vector<juce::String>{ "Chorus" });

    // Picks "verse 9". Ticks follow the settings held and not the entry picked, so "verse 10" and
    // the factory's Tape Bass are ticked as well.
    itemsOf (menu.userPresetsMenu())[1].action();
    EXPECT_EQ (tickedIn (menu.userPresetsMenu()), (std::vector<juce::String>{ "verse 9", "verse 10" }));
    EXPECT_EQ (tickedIn (menu.factoryPresetsMenu()), std::vector<juce::String>{ "Tape Bass" });
}
} // namespace
