#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace morvelt::host
{
// What an LV2 host does to show the plug-in's own window: instantiates the bundle's X11 UI with
// the plug-in instance at hand (instance access), inside a top-level window of the host's, lets
// it resize that window, drives it through its idle interface, and captures what the X server
// shows. Needs an X display.
struct Lv2EditorCapture
{
    juce::Image image;
    int requestedWidth = 0, requestedHeight = 0; // what the UI asked the host's window to be
};

Lv2EditorCapture captureLv2EditorWindow (const std::string& bundlePath, int settleMilliseconds = 1500);
} // namespace morvelt::host
