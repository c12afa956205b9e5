// The pointer and the menus on a Windows desktop, through the input a user's hand gives.

#include "ScreenMenu.h"

#include <windows.h>

#include <string>

namespace morvelt::test
{
void moveMouse (juce::Point<int> where)
{
    SetCursorPos (where.x, where.y);
}

void clickMouse (juce::Point<int> where, bool rightButton)
{
    moveMouse (where);
    // Zeroed, so no movement is asked for and the click lands where the cursor was just put.
    INPUT presses[2]{};
    for (auto& press : presses)
        press.type = INPUT_MOUSE;
    presses[0].mi.dwFlags = rightButton ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    presses[1].mi.dwFlags = rightButton ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    // Press and release go in one call, which keeps other input from slipping in between them.
    SendInput (2, presses, sizeof (INPUT));
}

std::vector<juce::Rectangle<int>> openMenus()
{
    std::vector<juce::Rectangle<int>> menus;
    // The callback must be a plain function pointer, so the lambda captures nothing and gets the
    // list through the LPARAM. The enumeration ends before the call returns, so the pointer to the
    // local list stays valid.
    EnumWindows (
        [] (HWND window, LPARAM found) -> BOOL
        {
            // A longer title is cut to 7 characters, so it cannot pass the length test for 4.
            wchar_t title[8]{};
            RECT bounds;
            if (IsWindowVisible (window) && GetWindowTextW (window, title, 8) == 4 && std::wstring (title) == L"menu" &&
                GetWindowRect (window, &bounds))
                reinterpret_cast<std::vector<juce::Rectangle<int>>*> (found)->emplace_back (
                    bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
            // Returning FALSE would end the enumeration at the first window.
            return TRUE;
        },
        reinterpret_cast<LPARAM> (&menus));
    return menus;
}
} // namespace morvelt::test
