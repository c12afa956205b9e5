#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace morvelt::host
{
// Loads the bundle through the framework's own VST3 hosting, opens the plug-in's editor
// view in a real top-level window as a DAW does, and captures what the screen shows of the
// view. Needs a display.
juce::Image captureEditorWindow (const std::string& bundlePath, int settleMilliseconds = 1500);
} // namespace morvelt::host
