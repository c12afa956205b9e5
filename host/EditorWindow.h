#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace morvelt::host
{
// A bare X server, such as a virtual display on a build machine, runs no window manager,
// so the atoms that one would have created do not exist; the framework's windows need
// them. Call this before the framework starts.
void createWindowManagerAtoms();

// Loads the bundle through the framework's own plug-in hosting, which gives the editor view
// what a DAW gives it (on Linux, the run loop a VST3 host provides).
std::unique_ptr<juce::AudioPluginInstance> loadThroughTheFramework (const std::string& bundlePath);

// The plug-in's editor view in a real top-level window, as a DAW opens it; the window closes
// and the view goes when this does. Needs an X display.
class EditorWindow
{
public:
    explicit EditorWindow (juce::AudioPluginInstance&);
    ~EditorWindow();

    juce::Rectangle<int> viewOnScreen() const { return editor->getScreenBounds(); }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::DocumentWindow window{ "Morvelt", juce::Colours::black, 0, true };

    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};

// Opens the bundle's editor in a window and captures what the X server shows of the view.
juce::Image captureEditorWindow (const std::string& bundlePath, int settleMilliseconds = 1500);
} // namespace morvelt::host
