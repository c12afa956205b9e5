/*
 * Shows a plug-in's own X11 editor inside a window this host creates, and takes a picture of it.
 * The UI's descriptor comes from the plug-in's library, and the UI is instantiated with the host
 * window as its parent and the running plug-in's handle at hand. After that it lives on the idle
 * calls made by runIdle. The UI calls back on two paths: a resize request changes the host window,
 * and a port write lands in the instance's port values. The instance must outlive the window,
 * since the UI holds both its handle and its address.
 */
#include "Lv2EditorWindow.h"

#include "HostError.h"
#include "Lv2Host.h"
#include "Platform.h"
#include "X11Image.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace morvelt::host
{
namespace
{
// The host's top-level window, which the UI asks to resize to its own size.
class HostWindow
{
public:
    HostWindow()
    {
        // The member initialiser has already tried to open the display. Throwing here skips the
        // destructor, which would otherwise use the null connection.
        if (display == nullptr)
            throw HostError ("no X display to show the editor on");

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 40, 40, 100, 100, 0, 0, 0);
        XMapWindow (display, window);
        // Waits until the server has created the window, because a UI with an X connection of its
        // own could otherwise be given an ID the server does not know yet.
        XSync (display, False);
    }

    ~HostWindow()
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    // Static, so that it fits the C function pointer in LV2UI_Resize; the handle carries the
    // HostWindow. Returning 0 reports success to the UI.
    static int resize (LV2UI_Feature_Handle handle, int width, int height)
    {
        auto& self = *static_cast<HostWindow*> (handle);
        self.requestedWidth = width;
        self.requestedHeight = height;
        XResizeWindow (self.display, self.window, (unsigned)width, (unsigned)height);
        XSync (self.display, False);
        return 0;
    }

    juce::Image capture() const
    {
        // The picture is taken at the size the UI last asked for, not at the 100 by 100 the window
        // starts with.
        XSync (display, False);
        return platform::imageOfDrawable (display, window, { requestedWidth, requestedHeight });
    }

    Display* display = XOpenDisplay (nullptr);
    Window window = 0;
    int requestedWidth = 0, requestedHeight = 0;
};

const LV2UI_Descriptor& uiDescriptorOf (const Lv2Bundle& bundle)
{
    // lilv allocates this path for the caller, so it is copied into binaryPath and then freed with
    // lilv_free.
    auto* binary = lilv_node_get_path (lilv_plugin_get_library_uri (bundle.plugin()), nullptr);
    const std::filesystem::path binaryPath (binary);
    lilv_free (binary);

    std::string error;
    auto* library = platform::openLibrary (binaryPath, error);

    if (library == nullptr)
        throw HostError ("cannot load the plug-in's UI: " + error);

    // The library stays loaded: the plug-in instance lives in it as well.
    const auto getDescriptor =
        reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)> (platform::findSymbol (library, "lv2ui_descriptor"));
    // Asks for index 0 only, so the bundle's UI must be the first one the library lists.
    const auto* descriptor = getDescriptor != nullptr ? getDescriptor (0) : nullptr;

    if (descriptor == nullptr || descriptor->URI != bundle.uri() + ":UI")
        throw HostError ("the plug-in's library holds no UI for " + bundle.uri());

    return *descriptor;
}
} // namespace

// Member order matters: host comes first, so its window exists when the parent feature reads it,
// and it is destroyed last.
struct Lv2EditorWindow::Parts
{
    Parts (const Lv2Bundle& bundle, Lv2Instance& instance, const Lv2UiFeatures& offered)
        : descriptor (uiDescriptorOf (bundle)), instanceAccess{ LV2_INSTANCE_ACCESS_URI, instance.handle() },
          parent{ LV2_UI__parent, reinterpret_cast<void*> (host.window) }, map{ LV2_URID__map,
                                                                                instance.urids().mapFeature() },
          resizeFeature{ LV2_UI__resize, &resize }, idleFeature{ LV2_UI__idleInterface, nullptr },
          optionsFeature{ LV2_OPTIONS__options, options }, scaleFactor (offered.scaleFactor.value_or (1.0f))
    {
        // Only the first entry is filled; the second stays zeroed and ends the list. The value is
        // the address of a member, so it stays valid as long as the UI.
        options[0] = { LV2_OPTIONS_INSTANCE,
                       0,
                       instance.urids().map (LV2_UI__scaleFactor),
                       sizeof (scaleFactor),
                       instance.urids().map (LV2_ATOM__Float),
                       &scaleFactor };

        // Only this array of pointers is local; the features it points to are members. With the
        // default Lv2UiFeatures it holds the four fixed ones, resize and the closing null.
        std::vector<const LV2_Feature*> features{ &instanceAccess, &parent, &map, &idleFeature };
        if (offered.resize)
            features.push_back (&resizeFeature);
        if (offered.scaleFactor.has_value())
            features.push_back (&optionsFeature);
        features.push_back (nullptr);

        // The instance goes in as the controller, which writeToPort casts back to Lv2Instance.
        ui = descriptor.instantiate (&descriptor, bundle.uri().c_str(), bundle.path().c_str(), writeToPort, &instance,
                                     &widget, features.data());

        if (ui == nullptr || widget == nullptr)
            throw HostError ("the plug-in's UI could not be instantiated");

        idle = static_cast<const LV2UI_Idle_Interface*> (descriptor.extension_data (LV2_UI__idleInterface));

        if (idle == nullptr)
        {
            // A constructor that throws never reaches ~Parts, so the UI is cleaned up by hand.
            // Refusing it here lets runIdle call idle unchecked.
            descriptor.cleanup (ui);
            throw HostError ("the plug-in's UI has no idle interface");
        }
    }

    // Runs before any member is destroyed, so the UI goes while its parent window still exists.
    ~Parts() { descriptor.cleanup (ui); }

    // The UI's port write: a value for a control port, which the host's port takes, as a host
    // makes its control follow what the user did in the plug-in's window.
    static void writeToPort (LV2UI_Controller controller, uint32_t portIndex, uint32_t size, uint32_t protocol,
                             const void* data)
    {
        // Protocol 0 is a plain float for a control port; other writes are ignored. An index that
        // is no parameter's port changes nothing.
        if (protocol == 0 && size == sizeof (float))
            static_cast<Lv2Instance*> (controller)->setPortValue (portIndex, *static_cast<const float*> (data));
    }

    // What the UI holds on to for its whole life.
    HostWindow host;
    const LV2UI_Descriptor& descriptor;
    LV2UI_Resize resize{ &host, &HostWindow::resize };
    const LV2_Feature instanceAccess, parent, map, resizeFeature, idleFeature, optionsFeature;
    LV2_Options_Option options[2]{};
    float scaleFactor;
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
};

Lv2EditorWindow::Lv2EditorWindow (const Lv2Bundle& bundle, Lv2Instance& instance, Lv2UiFeatures features)
    : parts (std::make_unique<Parts> (bundle, instance, features))
{
}

// Defined here because unique_ptr needs the complete Parts to delete it.
Lv2EditorWindow::~Lv2EditorWindow() = default;

// Blocks the caller. With the 30 ms pause, 1500 ms gives at most about 50 idle calls, and zero or
// less gives none.
void Lv2EditorWindow::runIdle (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        parts->idle->idle (parts->ui);
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
    }
}

juce::Image Lv2EditorWindow::capture() const
{
    return parts->host.capture();
}

int Lv2EditorWindow::requestedWidth() const
{
    return parts->host.requestedWidth;
}

int Lv2EditorWindow::requestedHeight() const
{
    return parts->host.requestedHeight;
}

unsigned long Lv2EditorWindow::hostWindow() const
{
    return parts->host.window;
}

juce::Rectangle<int> Lv2EditorWindow::uiBounds() const
{
    XWindowAttributes attributes{};
    XSync (parts->host.display, False);
    // The widget pointer is really an X window ID. The position is relative to the parent window.
    XGetWindowAttributes (parts->host.display, (Window) reinterpret_cast<std::uintptr_t> (parts->widget), &attributes);
    return { attributes.x, attributes.y, attributes.width, attributes.height };
}

Lv2EditorCapture captureLv2EditorWindow (const std::string& bundlePath, int settleMilliseconds)
{
    // Declaration order sets the teardown: the window and its UI go first, then the instance, then
    // the bundle.
    const Lv2Bundle bundle (bundlePath);
    Lv2Instance instance (bundle, 48000.0, 512);
    Lv2EditorWindow window (bundle, instance);
    window.runIdle (settleMilliseconds);
    return { window.capture(), window.requestedWidth(), window.requestedHeight() };
}
} // namespace morvelt::host
