#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's colours, shared by what it paints and by its menu.
namespace EditorColours
{
inline const juce::Colour background{ 0xff141418 };
inline const juce::Colour title{ 0xffffa500 };
} // namespace EditorColours
