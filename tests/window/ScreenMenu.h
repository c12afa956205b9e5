#pragma once

// The plug-in's popup menus as a user meets them on the screen: opened with a right-click,
// walked with the mouse, an entry picked with a click. The framework shows each menu and submenu
// as a top-level window of its own, named "menu".

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace morvelt::test
{
// What the pointer does, and the menus open on the screen, as screen rectangles.
void moveMouse (juce::Point<int> where);
void clickMouse (juce::Point<int> where, bool rightButton = false);
std::vector<juce::Rectangle<int>> openMenus();
juce::String describeOpenMenus();

class ScreenMenuUser
{
public:
    // Runs while the user waits: a process that shows its menus itself must go on handling its
    // messages; for another process's menus, nothing needs doing.
    explicit ScreenMenuUser (std::function<void()> whileWaiting = [] {});

    // A right-click at the point; the menu that opens, or an empty rectangle.
    juce::Rectangle<int> openMenuAt (juce::Point<int> where);
    // Hovers over an entry of plain text lines and answers the submenu it opens.
    juce::Rectangle<int> openSubmenu (juce::Rectangle<int> menu, int entry);
    // Clicks the entry of a submenu whose entries are all of the given height.
    void pick (juce::Rectangle<int> submenu, int entry, int entryHeight);
    // Clicks an entry counted from the menu's bottom (0: the last), below which all entries are
    // plain text lines; the entries above may be of any height.
    void pickFromTheBottom (juce::Rectangle<int> menu, int entry);

    // Waits for the condition, letting the menus' process work meanwhile.
    bool waitFor (std::function<bool()> condition, int milliseconds = 10000) const;

    // Entries of plain text in the editor's menu look, and its describing entries.
    static constexpr int textEntryHeight = 22, describedEntryHeight = 39;

private:
    // Rests on the entry under the point, as a hand does, and clicks it; the menus then close.
    void clickEntryAt (juce::Point<int> target);

    std::function<void()> whileWaiting;
};
} // namespace morvelt::test
