#include "Lv2EditorWindow.h"

#include "HostError.h"
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <thread>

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
        if (display == nullptr)
            throw HostError ("no X display to show the editor on");

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 40, 40, 100, 100, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    static int resize (LV2UI_Feature_Handle handle, int width, int height)
    {
        auto& self = *static_cast<HostWindow*> (handle);
        self.requestedWidth = width;
        self.requestedHeight = height;
        XResizeWindow (self.display, self.window, (unsigned)width, (unsigned)height);
        XSync (self.display, False);
        return 0;
    }

    juce::Image capture()
    {
        XSync (display, False);
        auto* grabbed =
            XGetImage (display, window, 0, 0, (unsigned)requestedWidth, (unsigned)requestedHeight, AllPlanes, ZPixmap);
        juce::Image image (juce::Image::RGB, requestedWidth, requestedHeight, true);

        if (grabbed == nullptr)
            return image;

        for (int y = 0; y < requestedHeight; ++y)
            for (int x = 0; x < requestedWidth; ++x)
            {
                const auto pixel = XGetPixel (grabbed, x, y);
                image.setPixelAt (x, y,
                                  juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff),
                                                (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
            }

        XDestroyImage (grabbed);
        return image;
    }

    Display* display = XOpenDisplay (nullptr);
    Window window = 0;
    int requestedWidth = 0, requestedHeight = 0;
};

const LV2UI_Descriptor& uiDescriptorOf (const Lv2Bundle& bundle)
{
    const auto* binary = lilv_node_get_path (lilv_plugin_get_library_uri (bundle.plugin()), nullptr);
    auto* library = dlopen (binary, RTLD_NOW | RTLD_LOCAL);
    lilv_free (const_cast<char*> (binary));

    if (library == nullptr)
        throw HostError (std::string ("cannot load the plug-in's UI: ") + dlerror());

    // The library stays loaded: the plug-in instance lives in it as well.
    const auto getDescriptor =
        reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)> (dlsym (library, "lv2ui_descriptor"));
    const auto* descriptor = getDescriptor != nullptr ? getDescriptor (0) : nullptr;

    if (descriptor == nullptr || descriptor->URI != bundle.uri() + ":UI")
        throw HostError ("the plug-in's library holds no UI for " + bundle.uri());

    return *descriptor;
}
} // namespace

Lv2EditorCapture captureLv2EditorWindow (const std::string& bundlePath, int settleMilliseconds)
{
    const Lv2Bundle bundle (bundlePath);
    Lv2Instance instance (bundle, 48000.0, 512);
    const auto& descriptor = uiDescriptorOf (bundle);
    HostWindow host;

    LV2UI_Resize resize{ &host, &HostWindow::resize };
    const LV2_Feature instanceAccess{ LV2_INSTANCE_ACCESS_URI, instance.handle() };
    const LV2_Feature parent{ LV2_UI__parent, reinterpret_cast<void*> (host.window) };
    const LV2_Feature map{ LV2_URID__map, instance.urids().mapFeature() };
    const LV2_Feature resizeFeature{ LV2_UI__resize, &resize };
    const LV2_Feature idleFeature{ LV2_UI__idleInterface, nullptr };
    const LV2_Feature* const features[]{ &instanceAccess, &parent, &map, &resizeFeature, &idleFeature, nullptr };

    LV2UI_Widget widget = nullptr;
    auto* ui = descriptor.instantiate (
        &descriptor, bundle.uri().c_str(), bundlePath.c_str(),
        [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr, &widget, features);

    if (ui == nullptr || widget == nullptr)
        throw HostError ("the plug-in's UI could not be instantiated");

    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (descriptor.extension_data (LV2_UI__idleInterface));

    if (idle == nullptr)
        throw HostError ("the plug-in's UI has no idle interface");

    // As a host's GUI loop calls it, some 30 times a second.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (settleMilliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        idle->idle (ui);
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
    }

    Lv2EditorCapture capture{ host.capture(), host.requestedWidth, host.requestedHeight };
    descriptor.cleanup (ui);
    return capture;
}
} // namespace morvelt::host
