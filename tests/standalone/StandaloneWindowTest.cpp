// The application under Windows, with no audio device: it shows the plug-in's editor in its
// window, as a host shows it, and ends cleanly when its window is closed.

#include "EditorPixels.h"
#include "EditorWindow.h"
#include "Platform.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

namespace
{
// Polls up to 200 times, 100 ms apart, so a slow start gets about 20 seconds before the answer is
// null. A window that exists but is still hidden does not count.
HWND findApplicationWindow()
{
    for (int tries = 0; tries < 200; ++tries)
    {
        if (auto* window = FindWindowW (nullptr, L"Morvelt"); window != nullptr && IsWindowVisible (window))
            return window;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return nullptr;
}

// A client rectangle starts at 0, 0, so its right and bottom are its width and height. With 722 by
// 451 the editor lies at 1, 60 inside it, which the client area's screen origin then shifts.
juce::Rectangle<int> editorOnScreen (HWND window)
{
    using namespace morvelt::test;
    RECT client{};
    GetClientRect (window, &client);
    POINT origin{ 0, 0 };
    ClientToScreen (window, &origin);
    return juce::Rectangle<int> (editorWidth, editorHeight)
        .withPosition (juce::Point<int> (origin.x, origin.y) + editorOriginInWindow (client.right, client.bottom));
}
} // namespace

TEST (StandaloneWindow, ShowsTheEditorAndEndsWhenClosed)
{
    juce::ChildProcess application;
    ASSERT_TRUE (application.start (MORVELT_STANDALONE, 0));
    auto* window = findApplicationWindow();
    ASSERT_NE (window, nullptr) << "no window titled Morvelt";

    const auto expected = morvelt::host::captureEditorWindow (morvelt::host::defaultBundlePath());
    // The largest difference a channel can have, so at least one grab is taken; more follow for
    // about 10 seconds while the window paints.
    int difference = 255;
    for (int tries = 0; tries < 100 && difference > morvelt::test::allowedEditorDifference; ++tries)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        difference = morvelt::test::largestEditorDifference (
            morvelt::host::platform::grabScreenArea (editorOnScreen (window)), {}, expected);
    }
    EXPECT_LE (difference, morvelt::test::allowedEditorDifference);

    // Posting only queues the message and returns, so the wait below gives the application its
    // time to quit before the exit code is read.
    PostMessageW (window, WM_CLOSE, 0, 0);
    ASSERT_TRUE (application.waitForProcessToFinish (30000)) << "still running after its window was closed";
    EXPECT_EQ (application.getExitCode(), 0u);
}

int main (int argc, char** argv)
{
    morvelt::host::platform::prepareDisplay();
    const juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
