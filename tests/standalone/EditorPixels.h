#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>

namespace morvelt::test
{
// How far the editor shown in a window (at the origin given) is from the editor as expected: the
// largest difference of one colour channel over all its pixels. On screen the edges of a few
// rounded outlines come out a shade or two apart from a painting of the whole editor at once (a
// window paints in parts), so a shade is allowed; anything misplaced or missing is far more.
inline int largestEditorDifference (const juce::Image& window, juce::Point<int> origin, const juce::Image& editor)
{
    int largest = 0;
    for (int y = 0; y < editor.getHeight(); ++y)
        for (int x = 0; x < editor.getWidth(); ++x)
        {
            const auto shown = window.getPixelAt (origin.x + x, origin.y + y), expected = editor.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (shown.getRed() - expected.getRed()),
                                  std::abs (shown.getGreen() - expected.getGreen()),
                                  std::abs (shown.getBlue() - expected.getBlue()) });
        }
    return largest;
}

constexpr int allowedEditorDifference = 2;

constexpr int editorWidth = 720, editorHeight = 390;

// The framework's standalone window shows the editor at the bottom of its content, centred,
// inside a border of one pixel, under its title bar and the input's notice.
inline juce::Point<int> editorOriginInWindow (int contentWidth, int contentHeight)
{
    constexpr int border = 1;
    return { (contentWidth - editorWidth) / 2, contentHeight - border - editorHeight };
}
} // namespace morvelt::test
