/*
 * Colours the popup menu and draws its two-line entries, a title above a dimmer description, with
 * a tick at the left. The constants below are shared by getIdealSize() and paint(), so the space
 * requested matches the space drawn in. The item reads its colours from whichever look-and-feel is
 * in force when it paints.
 */
#include "MenuLook.h"

#include "EditorColours.h"

namespace
{
constexpr float titleHeight = 16.0f, descriptionHeight = 13.0f;
constexpr int tickWidth = 24, margin = 8;
} // namespace

VantrelMenuLook::VantrelMenuLook()
{
    setColour (juce::PopupMenu::backgroundColourId, EditorColours::background);
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::headerTextColourId, EditorColours::title);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, EditorColours::title.withAlpha (0.35f));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
}

VantrelDescribedMenuItem::VantrelDescribedMenuItem (juce::String titleText, juce::String descriptionText)
    : title (std::move (titleText)), description (std::move (descriptionText))
{
}

void VantrelDescribedMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    const auto widthOf = [] (const juce::String& text, float height)
    { return juce::roundToInt (juce::Font (height).getStringWidthFloat (text)); };
    // The wider of the two lines decides, each measured at the font height paint() uses for it; a
    // 100-pixel text asks for 24 + 100 + 16 = 140.
    idealWidth =
        tickWidth + juce::jmax (widthOf (title, titleHeight), widthOf (description, descriptionHeight)) + 2 * margin;
    // 16 + 13 + 10 = 39 pixels: paint() trims 4 from top and bottom, gives the title 17 of the
    // remaining 31 and leaves 14 for the description.
    idealHeight = juce::roundToInt (titleHeight + descriptionHeight) + 10;
}

void VantrelDescribedMenuItem::paint (juce::Graphics& g)
{
    auto& look = getLookAndFeel();
    if (isItemHighlighted())
        g.fillAll (look.findColour (juce::PopupMenu::highlightedBackgroundColourId));

    auto area = getLocalBounds().reduced (0, 4);
    // Taking the tick column off even when nothing is ticked keeps the text of all entries
    // aligned.
    auto tickArea = area.removeFromLeft (tickWidth).toFloat();
    area.removeFromRight (margin);

    const auto textColour = look.findColour (juce::PopupMenu::textColourId);
    // getItem() may be null, so it is tested before the tick state is read.
    if (getItem() != nullptr && getItem()->isTicked)
    {
        g.setColour (textColour);
        const auto tick = look.getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea.withSizeKeepingCentre (10.0f, 10.0f), true));
    }

    g.setColour (textColour);
    g.setFont (titleHeight);
    g.drawText (title, area.removeFromTop ((int)titleHeight + 1), juce::Justification::centredLeft, true);
    g.setColour (textColour.withAlpha (0.6f));
    g.setFont (descriptionHeight);
    g.drawText (description, area, juce::Justification::centredLeft, true);
}
