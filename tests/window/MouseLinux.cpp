// The pointer and the menus on an X display, through xdotool, as a user's hand would.

#include "../RunProgram.h"
#include "ScreenMenu.h"

namespace morvelt::test
{
void moveMouse (juce::Point<int> where)
{
    // The coordinates are those of the whole screen, as no window is named.
    runProgram ({ "xdotool", "mousemove", juce::String (where.x), juce::String (where.y) });
}

void clickMouse (juce::Point<int> where, bool rightButton)
{
    // The click names no position and lands where the pointer is, so the move has to come first.
    moveMouse (where);
    runProgram ({ "xdotool", "click", rightButton ? "3" : "1" });
}

std::vector<juce::Rectangle<int>> openMenus()
{
    std::vector<juce::Rectangle<int>> menus;
    // The pattern is anchored at both ends, so a title that merely contains "menu" does not match.
    const auto found = runProgram ({ "xdotool", "search", "--onlyvisible", "--name", "^menu$" });
    for (const auto& id : juce::StringArray::fromLines (found.output))
    {
        // A blank line in the output is no window id and must not start a geometry query.
        if (id.trim().isEmpty())
            continue;
        // Each line has the form NAME=value, so WIDTH=120 is stored as "120" under "WIDTH"; a key
        // that is absent reads as 0.
        juce::StringPairArray geometry;
        for (const auto& line : juce::StringArray::fromLines (
                 runProgram ({ "xdotool", "getwindowgeometry", "--shell", id.trim() }).output))
            geometry.set (line.upToFirstOccurrenceOf ("=", false, false),
                          line.fromFirstOccurrenceOf ("=", false, false));
        menus.emplace_back (geometry["X"].getIntValue(), geometry["Y"].getIntValue(), geometry["WIDTH"].getIntValue(),
                            geometry["HEIGHT"].getIntValue());
    }
    return menus;
}
} // namespace morvelt::test
