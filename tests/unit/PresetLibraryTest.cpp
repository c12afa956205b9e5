// The user's presets as files: written in the format of the factory files, read back, and every
// file that is no sound preset of Morvelt's refused whole, with a message naming it.

#include "PresetFile.h"
#include "PresetFixture.h"

#include <gtest/gtest.h>

namespace
{
using morvelt::test::PresetFixture;
namespace presets = morvelt::presets;

juce::MemoryBlock presetFileOf (const VantrelAudioProcessor& processor)
{
    juce::MemoryBlock state;
    const_cast<VantrelAudioProcessor&> (processor).getStateInformation (state);
    return VantrelPresetFile::write (state, "Test");
}

#ifdef MORVELT_VST3_PRESETS
// The factory files were written by the VST3 SDK's own writer from the built bundle, as a host
// writes them: a preset saved from the editor must be the same file, byte for byte.
TEST_F (PresetFixture, APresetSavedFromTheEditorIsByteForByteWhatAVst3HostWrites)
{
    for (const auto& preset : presets::factoryPresets)
    {
        apply (preset.name);
        const auto saved = library.userPresetFile (preset.name);
        ASSERT_EQ (library.save (saved), "");

        juce::MemoryBlock written, factory;
        ASSERT_TRUE (saved.loadFileAsData (written));
        ASSERT_TRUE (juce::File (MORVELT_VST3_PRESETS)
                         .getChildFile ("Drossmere/Morvelt")
                         .getChildFile (juce::String (preset.name) + ".vstpreset")
                         .loadFileAsData (factory));
        EXPECT_EQ (written, factory) << preset.name;
    }
}
#endif

TEST_F (PresetFixture, ASavedPresetComesBackWhole)
{
    apply ("Telephone");
    const auto telephone = shownValues();
    const auto file = library.userPresetFile ("My Phone");
    ASSERT_EQ (library.save (file), "");

    apply ("Init");
    ASSERT_NE (shownValues(), telephone);
    menu.load (file);
    EXPECT_EQ (shownValues(), telephone);
    EXPECT_EQ (menu.getDialog(), nullptr);
}

TEST_F (PresetFixture, AFileThatIsNoPresetOfMorveltsIsRefusedWholeWithItsName)
{
    apply ("Crunch Rhythm");
    const auto valid = presetFileOf (processor);
    // The same bytes with one stretch of them replaced by another of the same length.
    const auto edited = [&valid] (const std::string& from, const std::string& to)
    {
        std::string bytes (static_cast<const char*> (valid.getData()), valid.getSize());
        const auto at = bytes.find (from);
        EXPECT_NE (at, std::string::npos) << from;
        bytes.replace (at, from.size(), to);
        return juce::MemoryBlock (bytes.data(), bytes.size());
    };
    const auto firstBytes = [&valid] (size_t count) { return juce::MemoryBlock (valid.getData(), count); };
    const auto classId = VantrelPresetFile::componentClassId().toStdString();

    struct Case
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        const char* why;
    };
    const Case cases[]{
        { "text.vstpreset", juce::MemoryBlock ("just some text", 14), "is not a VST3 preset file" },
        { "other.vstpreset", edited (classId, classId.substr (0, 16) + "565354416D6F6E6F"),
          "is a preset of another plug-in" },
        { "cut.vstpreset", firstBytes (valid.getSize() / 2), "is cut short or damaged" },
        { "header-only.vstpreset", firstBytes (48), "is cut short or damaged" },
        { "bad-value.vstpreset", edited ("value=\"600.0\"", "value=\"nan00\""), "holds a damaged state" },
        { "bad-xml.vstpreset", edited ("<PARAM", "<PARA\xc3"), "holds a damaged state" },
    };

    apply ("Fuzz Lead");
    const auto before = shownValues();
    for (const auto& [fileName, bytes, why] : cases)
    {
        const auto file = writeFile (fileName, bytes);
        const auto loaded = library.read (file);
        EXPECT_TRUE (loaded.problem.contains (file.getFullPathName())) << loaded.problem;
        EXPECT_TRUE (loaded.problem.contains (why)) << loaded.problem;
        EXPECT_TRUE (loaded.settings.empty()) << fileName;
        EXPECT_EQ (shownValues(), before) << fileName;
    }

    // A folder with a preset's name, and a file far too large to be one.
    const auto folderNamedAsAPreset = folder.getFile().getChildFile ("folder.vstpreset");
    ASSERT_TRUE (folderNamedAsAPreset.createDirectory());
    EXPECT_TRUE (library.read (folderNamedAsAPreset).problem.contains ("cannot be read"));
    juce::MemoryBlock huge (2 << 20, true);
    EXPECT_TRUE (library.read (writeFile ("huge.vstpreset", huge)).problem.contains ("too large"));
}

TEST (PresetNames, OnlyNamesThatAreFileNamesOnLinuxAndWindowsAreTaken)
{
    for (const auto* valid : { "My Sound", "Lead 2", "Crunch (live)", "Bass-Warm_1", "Café", "con artist", "COM10" })
        EXPECT_EQ (VantrelPresetLibrary::problemWithName (valid), "") << valid;

    for (const auto* invalid : { "", "   ", "a/b", "a\\b", "what?", "star*", "pipe|", "<x>", "c:d", "say \"hi\"",
                                 "tab\there", " lead", "lead ", "lead.", "CON", "nul", "com1", "LPT9", "aux.txt" })
        EXPECT_NE (VantrelPresetLibrary::problemWithName (invalid), "") << invalid;

    EXPECT_EQ (VantrelPresetLibrary::problemWithName (juce::String::repeatedString ("a", 100)), "");
    EXPECT_NE (VantrelPresetLibrary::problemWithName (juce::String::repeatedString ("a", 101)), "");
}

#if JUCE_LINUX
TEST (PresetFolder, IsTheUsersVst3PresetFolderForMorvelt)
{
    EXPECT_EQ (VantrelPresetLibrary::defaultUserFolder(), juce::File ("~/.vst3/presets/Drossmere/Morvelt"));
}
#endif
} // namespace
