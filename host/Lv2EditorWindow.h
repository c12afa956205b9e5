#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>
#include <string>

namespace morvelt::host
{
class Lv2Bundle;
class Lv2Instance;

// What a host offers the plug-in's UI beyond the window: to resize it (ui:resize), and the scale
// the desktop draws at (ui:scaleFactor), when it tells one.
struct Lv2UiFeatures
{
    bool resize = true;
    std::optional<float> scaleFactor;
};

// What an LV2 host does to show the plug-in's own window: instantiates the bundle's X11 UI with
// the plug-in instance at hand (instance access), inside a top-level window of the host's, and
// lets it resize that window. The UI's port writes set the instance's ports, as a host's controls
// follow what the user does in the plug-in's window. The UI goes when this does. Needs an X display.
class Lv2EditorWindow
{
public:
    Lv2EditorWindow (const Lv2Bundle&, Lv2Instance&, Lv2UiFeatures = {});
    ~Lv2EditorWindow();

    // Calls the UI's idle interface as a host's GUI loop does, some 30 times a second, for the
    // given time.
    void runIdle (int milliseconds);

    // What the X server shows of the host's window, and the size the UI asked it to be.
    juce::Image capture() const;
    int requestedWidth() const;
    int requestedHeight() const;

    // The host's top-level window, and the size of the UI's own window inside it.
    unsigned long hostWindow() const;
    juce::Rectangle<int> uiBounds() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;

    JUCE_DECLARE_NON_COPYABLE (Lv2EditorWindow)
};

struct Lv2EditorCapture
{
    juce::Image image;
    int requestedWidth = 0, requestedHeight = 0; // what the UI asked the host's window to be
};

// Opens the bundle's UI in a window, lets it settle, and captures what the X server shows.
Lv2EditorCapture captureLv2EditorWindow (const std::string& bundlePath, int settleMilliseconds = 1500);
} // namespace morvelt::host
