#include "ScreenMenu.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace morvelt::test
{
namespace
{
// The framework draws a menu's entries inside a border of this width.
constexpr int menuBorder = 2;

juce::Point<int> middleOfEntry (juce::Rectangle<int> menu, int top, int height)
{
    return { menu.getX() + juce::jmin (40, menu.getWidth() / 2), menu.getY() + menuBorder + top + height / 2 };
}
} // namespace

juce::String describeOpenMenus()
{
    juce::StringArray described;
    for (const auto& open : openMenus())
        described.add (open.toString());
    return described.joinIntoString ("; ");
}

ScreenMenuUser::ScreenMenuUser (std::function<void()> pump) : whileWaiting (std::move (pump)) {}

bool ScreenMenuUser::waitFor (std::function<bool()> condition, int milliseconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        whileWaiting();
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return true;
}

juce::Rectangle<int> ScreenMenuUser::openMenuAt (juce::Point<int> where)
{
    moveMouse (where);
    waitFor ([] { return false; }, 200);
    clickMouse (where, true);
    if (!waitFor ([] { return !openMenus().empty(); }))
        return {};
    // Let the menu settle where it opens before the pointer moves into it. It opens at the
    // pointer, which may already rest on its first entry and so have opened that entry's
    // submenu too.
    waitFor ([] { return false; }, 300);
    const auto menus = openMenus();
    return *std::min_element (
        menus.begin(), menus.end(),
        [where] (const auto& a, const auto& b)
        { return a.getPosition().getDistanceFrom (where) < b.getPosition().getDistanceFrom (where); });
}

juce::Rectangle<int> ScreenMenuUser::openSubmenu (juce::Rectangle<int> menu, int entry)
{
    // The submenu opens beside the menu, to its right where the screen has room.
    const auto besideTheMenu = [menu]
    {
        for (const auto& open : openMenus())
            if (open.getX() >= menu.getCentreX() || open.getRight() <= menu.getCentreX())
                return open;
        return juce::Rectangle<int>();
    };
    moveMouse (middleOfEntry (menu, entry * textEntryHeight, textEntryHeight));
    if (!waitFor ([&] { return !besideTheMenu().isEmpty(); }))
        return {};
    waitFor ([] { return false; }, 300);
    return besideTheMenu();
}

void ScreenMenuUser::pick (juce::Rectangle<int> submenu, int entry, int entryHeight)
{
    // Straight into the submenu at its first entry, then down: a path across the parent menu's
    // other entries would open their submenus instead.
    moveMouse (middleOfEntry (submenu, 0, entryHeight));
    waitFor ([] { return false; }, 200);
    clickEntryAt (middleOfEntry (submenu, entry * entryHeight, entryHeight));
}

void ScreenMenuUser::pickFromTheBottom (juce::Rectangle<int> menu, int entry)
{
    const auto top = menu.getHeight() - 2 * menuBorder - (entry + 1) * textEntryHeight;
    clickEntryAt (middleOfEntry (menu, top, textEntryHeight));
}

void ScreenMenuUser::clickEntryAt (juce::Point<int> target)
{
    moveMouse (target);
    waitFor ([] { return false; }, 300);
    clickMouse (target);
    waitFor ([] { return openMenus().empty(); });
}
} // namespace morvelt::test
