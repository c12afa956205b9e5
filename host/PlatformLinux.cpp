#include "Platform.h"
#include "Vst3Host.h"
#include "X11Image.h"

#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>

namespace morvelt::host::platform
{
namespace
{
#if defined(__x86_64__)
constexpr auto bundleArchitecture = "x86_64-linux";
#elif defined(__aarch64__)
constexpr auto bundleArchitecture = "aarch64-linux";
#else
constexpr auto bundleArchitecture = "unknown-linux";
#endif
} // namespace

std::filesystem::path moduleFileOf (const std::filesystem::path& bundle)
{
    return bundle / "Contents" / bundleArchitecture / (bundle.stem().string() + ".so");
}

std::string frameworkPluginPathOf (const std::string& bundle)
{
    return bundle;
}

void* openLibrary (const std::filesystem::path& file, std::string& error)
{
    auto* library = dlopen (file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        error = dlerror();
    return library;
}

void closeLibrary (void* library)
{
    dlclose (library);
}

void* findSymbol (void* library, const char* name)
{
    return dlsym (library, name);
}

const char* const moduleEntryName = "ModuleEntry";

bool enterModule (void* library)
{
    auto* entry = reinterpret_cast<bool (*) (void*)> (findSymbol (library, moduleEntryName));
    return entry != nullptr && entry (library);
}

void exitModule (void* library)
{
    if (auto* exit = reinterpret_cast<bool (*)()> (findSymbol (library, "ModuleExit")))
        exit();
}

const char* const viewPlatformType = Steinberg::kPlatformTypeX11EmbedWindowID;

std::vector<juce::File> hostBundleFolders (const juce::String& format)
{
    return { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("." + format),
             juce::File ("/usr/local/lib/" + format), juce::File ("/usr/lib/" + format) };
}

bool standardErrorIsTerminal()
{
    return isatty (STDERR_FILENO) != 0;
}

// A bare X server, such as a virtual display on a build machine, runs no window manager, so
// the atoms that one would have created do not exist; the framework's windows need them.
void prepareDisplay()
{
    // The connection stays open for the life of the process: a server that sees its last
    // client go resets itself and forgets the atoms again.
    static auto* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        throw HostError ("no X display to show the editor on");

    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS" })
        XInternAtom (display, name, False);

    XSync (display, False);
}

juce::Image imageOfDrawable (Display* display, Drawable drawable, juce::Rectangle<int> area)
{
    auto* grabbed = XGetImage (display, drawable, area.getX(), area.getY(), (unsigned)area.getWidth(),
                               (unsigned)area.getHeight(), AllPlanes, ZPixmap);
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

    if (grabbed == nullptr)
        return image;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (grabbed, x, y);
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                            (juce::uint8) (pixel & 0xff)));
        }

    XDestroyImage (grabbed);
    return image;
}

juce::Image grabScreenArea (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        throw HostError ("no X display to show the editor on");

    auto image = imageOfDrawable (display, DefaultRootWindow (display), area);
    XCloseDisplay (display);
    return image;
}
} // namespace morvelt::host::platform
