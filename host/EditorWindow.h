#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace morvelt::host
{
// A bare X server, such as a virtual display on a build machine, runs no window manager,
// so the atoms that one would have created do not exist; the framework's windows need
// them. Call this before the framework starts.
void createWindowManagerAtoms();

// Loads the bundle through the framework's own VST3 hosting, opens the plug-in's editor
// view in a real top-level window as a DAW does (with the Linux run loop a VST3 host
// provides), and captures what the X server shows of the view. Needs an X display.
juce::Image captureEditorWindow (const std::string& bundlePath, int settleMilliseconds = 1500);
} // namespace morvelt::host
