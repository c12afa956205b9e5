// The main of in-process tests whose windows show on a virtual display.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Last: Xlib's macros would clash with names in the headers above.
#include "X11Atoms.h"

int main (int argc, char** argv)
{
    static auto* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 2;
    morvelt::host::internWindowManagerAtoms (display);

    const juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
