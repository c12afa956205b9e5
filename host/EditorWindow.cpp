/*
 * Shows a VST3 plug-in's editor in a real X11 window and reads the pixels it covers back from the
 * screen. captureEditorWindow runs the sequence: load the plug-in, open an EditorWindow on it, let
 * the message loop run so the view can paint, grab its area, close the window. The plug-in
 * instance outlives the window throughout. A missing plug-in, display or editor ends the sequence
 * with a HostError.
 */
#include "EditorWindow.h"
#include "Vst3Host.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace morvelt::host
{
std::unique_ptr<juce::AudioPluginInstance> loadThroughTheFramework (const std::string& bundlePath)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundlePath);

    if (descriptions.isEmpty())
        throw HostError ("the framework's VST3 host found no plug-in in " + bundlePath);

    juce::String error;
    // Only the first description is used, so a bundle that holds several plug-ins opens the first
    // one found.
    auto instance = format.createInstanceFromDescription (*descriptions[0], 48000.0, 512, error);

    if (instance == nullptr)
        throw HostError ("the framework's VST3 host could not create the plug-in: " + error.toStdString());

    return instance;
}

void createWindowManagerAtoms()
{
    // The connection stays open for the life of the process: a server that sees its last
    // client go resets itself and forgets the atoms again.
    static auto* const display = XOpenDisplay (nullptr);
    // The static is initialised once, so a failed connection is remembered and later calls throw
    // too.
    if (display == nullptr)
        throw HostError ("no X display to show the editor on");

    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS" })
        XInternAtom (display, name, False);

    XSync (display, False);
}

namespace
{
juce::Image grabScreenArea (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        throw HostError ("no X display to show the editor on");

    // Reading the root window captures what is visible there, including anything that overlaps the
    // view. X requires the rectangle to lie wholly on the screen.
    auto* grabbed = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                               (unsigned)area.getWidth(), (unsigned)area.getHeight(), AllPlanes, ZPixmap);
    // Cleared on creation, so a failed grab returns a black image of the right size.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

    if (grabbed != nullptr)
    {
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                // Takes red from the top of the low 24 bits: 0x336699 gives 0x33, 0x66 and 0x99.
                const auto pixel = XGetPixel (grabbed, x, y);
                image.setPixelAt (x, y,
                                  juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff),
                                                (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
            }
        XDestroyImage (grabbed);
    }

    XCloseDisplay (display);
    return image;
}
} // namespace

EditorWindow::EditorWindow (juce::AudioPluginInstance& instance) : editor (instance.createEditorIfNeeded())
{
    if (editor == nullptr)
        throw HostError ("the plug-in offers no editor view");

    window.setUsingNativeTitleBar (false);
    // Non-owned, because the editor member already owns the view; true makes the window fit the
    // view's size.
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    window.toFront (false);
}

EditorWindow::~EditorWindow()
{
    // Detaches the view while both still exist; the members then go in reverse order, the window
    // before the editor.
    window.clearContentComponent();
}

juce::Image captureEditorWindow (const std::string& bundlePath, int settleMilliseconds)
{
    const auto instance = loadThroughTheFramework (bundlePath);
    auto image = [&]
    {
        // Lives only inside the lambda: the picture is taken before the window closes, and the
        // window closes before the loop below runs.
        const EditorWindow window (*instance);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMilliseconds);
        return grabScreenArea (window.viewOnScreen());
    }();

    // Handles messages left over from closing the window while the plug-in is still loaded.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    return image;
}
} // namespace morvelt::host
