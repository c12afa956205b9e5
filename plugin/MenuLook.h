#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset menu in the editor's colours.
class VantrelMenuLook final : public juce::LookAndFeel_V4
{
public:
    VantrelMenuLook();
};

// A menu entry with a second, smaller line saying what the preset is for; ticked like any entry.
class VantrelDescribedMenuItem final : public juce::PopupMenu::CustomComponent
{
public:
    VantrelDescribedMenuItem (juce::String title, juce::String description);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getDescription() const noexcept { return description; }

private:
    juce::String title, description;
};
