#pragma once

// The editor's preset menu on a processor of its own, with a user preset folder of its own.

#include "PresetMenu.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvelt::test
{
struct TemporaryFolder
{
    ~TemporaryFolder() { file.deleteRecursively(); }
    const juce::File& getFile() const noexcept { return file; }
    const juce::File file = juce::File::createTempFile ("presets");
};

struct PresetFixture : ::testing::Test
{
    TemporaryFolder folder;
    VantrelAudioProcessor processor;
    juce::Component editor;
    VantrelPresetMenu menu{ processor, editor, folder.getFile() };
    VantrelPresetLibrary& library = menu.getLibrary();

    // Each parameter's value as its host control shows it.
    std::vector<juce::String> shownValues() const
    {
        std::vector<juce::String> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getCurrentValueAsText());
        return values;
    }

    juce::File writeFile (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.getFile().getChildFile (name);
        EXPECT_TRUE (folder.getFile().createDirectory());
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    void apply (const char* factoryPresetName) const
    {
        const auto* preset = presets::findFactoryPreset (factoryPresetName);
        ASSERT_NE (preset, nullptr);
        library.apply (library.factorySettings (*preset));
    }
};
} // namespace morvelt::test
