#pragma once

// Linux only: what an X drawable shows in an area, as a framework image. The screen grab and
// the LV2 host's own window both read their pixels through this.

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>

namespace morvelt::host::platform
{
// The area's pixels, black where the server gives none.
juce::Image imageOfDrawable (Display*, Drawable, juce::Rectangle<int> area);
} // namespace morvelt::host::platform
