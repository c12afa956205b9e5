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
} // namespace morvelt::test
