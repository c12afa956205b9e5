#include "Lv2EditorWindow.h"
#include "EditorWindow.h"
#include "Lv2Host.h"
#include "RunProgram.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace morvelt::host;

const Lv2Bundle& bundle()
{
    static const Lv2Bundle lv2 (defaultLv2BundlePath());
    return lv2;
}

// Drive 1's value box in the editor, which sits at the top left of the host's window.
constexpr int drive1BoxX = 209, drive1BoxY = 175;

// What a user does with the mouse and keyboard (xdotool, on the test's display), while the host
// keeps calling the UI as its GUI loop does.
void typeIntoTheEditor (Lv2EditorWindow& window, int x, int y, const juce::String& text)
{
    std::thread user (
        [&]
        {
            const auto id = juce::String (window.hostWindow());
            morvelt::test::runProgram (
                { "xdotool", "mousemove", "--window", id, juce::String (x), juce::String (y), "click", "1" });
            morvelt::test::runProgram ({ "xdotool", "key", "ctrl+a" });
            morvelt::test::runProgram ({ "xdotool", "type", text });
            morvelt::test::runProgram ({ "xdotool", "key", "Return" });
        });
    window.runIdle (2500);
    user.join();
}
} // namespace

// The LV2 bundle's own X11 UI, opened by an LV2 host in its window: the host is asked for the
// editor's fixed size, and the window shows the same editor as the VST3 bundle's, pixel for pixel.
TEST (EditorWindow, Lv2HostShowsTheSameEditor)
{
    const auto lv2 = captureLv2EditorWindow (defaultLv2BundlePath());
    EXPECT_EQ (lv2.requestedWidth, 720);
    EXPECT_EQ (lv2.requestedHeight, 390);

    const auto vst3 = captureEditorWindow (defaultBundlePath());
    ASSERT_EQ (lv2.image.getBounds(), vst3.getBounds());

    int differing = 0;
    for (int y = 0; y < vst3.getHeight(); ++y)
        for (int x = 0; x < vst3.getWidth(); ++x)
            differing += lv2.image.getPixelAt (x, y) != vst3.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

// A host that offers no ui:resize still gets a window that holds the whole editor, at the scale
// the host tells too.
TEST (EditorWindow, Lv2UiTakesTheEditorsSizeInAHostThatCannotResize)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        Lv2Instance instance (bundle(), 48000.0, 512);
        Lv2EditorWindow window (bundle(), instance, { false, scale });
        window.runIdle (500);
        EXPECT_EQ (window.uiBounds().getWidth(), (int)(720 * scale));
        EXPECT_EQ (window.uiBounds().getHeight(), (int)(390 * scale));
    }
}

// The host's ports follow the plug-in's window: a value typed into the editor reaches the host's
// port for it, and every value the plug-in holds reaches the ports as the window opens (a host
// that restored only the plug-in's state knew none of them).
TEST (EditorWindow, Lv2HostsPortsFollowTheEditor)
{
    Lv2Instance source (bundle(), 48000.0, 512);
    source.setValue ("freq2", 88.0f);
    source.setValue ("type1", 3.0f);
    source.runEmptyBlock();

    Lv2Instance instance (bundle(), 48000.0, 512);
    ASSERT_EQ (instance.restoreState (source.saveState()), LV2_STATE_SUCCESS);
    instance.runEmptyBlock();
    ASSERT_EQ (instance.value ("freq2"), 3000.0f);

    Lv2EditorWindow window (bundle(), instance);
    window.runIdle (300);
    EXPECT_EQ (instance.portValues(), instance.heldValues());

    typeIntoTheEditor (window, drive1BoxX, drive1BoxY, "12");
    EXPECT_EQ (instance.value ("drive1"), 12.0f);

    // The plug-in does not take its own value back as a change from the host.
    instance.runEmptyBlock();
    EXPECT_EQ (instance.heldValues().at ("drive1"), 12.0f);
}
