/*
 * Has a host open the bundle's editor and checks the picture captured from its window, so it sees
 * what really reached the screen. The size is asserted first, then single background points, then
 * whether orange appears in, or fills the expected part of, given areas, and last how much of an
 * area differs from the background. The coordinates belong to an unscaled 720 by 390 editor and
 * must move with its layout.
 */
#include "EditorWindow.h"
#include "Platform.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour background{ 0xff141418 };

bool isOrange (juce::Colour c)
{
    // The green band keeps out both reds and yellows, and the bounds leave room for the blended
    // edge pixels of drawn text.
    return c.getRed() > 200 && c.getGreen() > 110 && c.getGreen() < 200 && c.getBlue() < 90;
}

juce::Rectangle<int> orangeIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Stays empty when no pixel matches, which the tests read as no orange; hits at (3, 4) and (6,
    // 9) give x 3, y 4, width 4, height 6.
    juce::Rectangle<int> found;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isOrange (image.getPixelAt (x, y)))
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
    return found;
}
} // namespace

// The editor in a real window on an X server, opened by a host as a DAW opens it.
TEST (EditorWindow, ShowsTheEditorInAHostsWindow)
{
    const auto image = morvelt::host::captureEditorWindow (morvelt::host::defaultBundlePath());

    // Written before the assertions, so a picture is kept even when the size check ends the test.
    if (const auto* folder = std::getenv ("MORVELT_SCREENSHOT_DIR"))
    {
        juce::FileOutputStream stream (juce::File (folder).getChildFile ("editor.png"));
        // The stream opens an existing file at its end, so without the rewind and truncation a
        // second run would append to the old picture.
        stream.setPosition (0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    ASSERT_EQ (image.getWidth(), 720);
    ASSERT_EQ (image.getHeight(), 390);

    for (const auto point : { juce::Point<int> (5, 5), juce::Point<int> (360, 289), juce::Point<int> (160, 30),
                              juce::Point<int> (710, 385) })
        EXPECT_EQ (image.getPixelAt (point.x, point.y).getARGB(), background.getARGB()) << point.toString();

    // The area ends at x 700, so the orange text must start right of 500 and end within its last
    // 10 pixels.
    const auto title = orangeIn (image, { 150, 12, 550, 40 });
    EXPECT_GE (title.getRight(), 690);
    EXPECT_GT (title.getX(), 500);
    EXPECT_GT (image.getPixelAt (360, 58).getRed(), 80);
    EXPECT_FALSE (orangeIn (image, { 25, 73, 100, 20 }).isEmpty());
    EXPECT_FALSE (orangeIn (image, { 25, 300, 180, 20 }).isEmpty());

    const auto nonBackgroundIn = [&image] (juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getARGB() != background.getARGB() ? 1 : 0;
        return count;
    };
    // More than 1012 of the 2025 pixels must be drawn on, while the strips to the left and right
    // of that square stay pure background.
    EXPECT_GT (nonBackgroundIn ({ 20, 10, 45, 45 }), 45 * 45 / 2);
    EXPECT_EQ (nonBackgroundIn ({ 0, 0, 20, 56 }), 0);
    EXPECT_EQ (nonBackgroundIn ({ 66, 0, 84, 56 }), 0);
}

int main (int argc, char** argv)
{
    morvelt::host::platform::prepareDisplay();
    const juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
