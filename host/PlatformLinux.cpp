/*
 * Implements the platform layer with the dynamic loader for modules and Xlib for the screen. A
 * library is opened, its entry function runs, and its exit function must run before the library is
 * closed; the handle from openLibrary passes through all of these calls. The two display functions
 * use separate X connections: one stays open, the other lasts for a single grab.
 */
#include "Platform.h"
#include "Vst3Host.h"
#include "X11Atoms.h"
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
    // The library is named after the bundle without its last extension: Foo.vst3 holds
    // Contents/x86_64-linux/Foo.so on a 64-bit Intel build.
    return bundle / "Contents" / bundleArchitecture / (bundle.stem().string() + ".so");
}

std::string frameworkPluginPathOf (const std::string& bundle)
{
    return bundle;
}

void* openLibrary (const std::filesystem::path& file, std::string& error)
{
    // RTLD_NOW makes an unresolved function fail here, with a message, and not in the middle of a
    // later call; RTLD_LOCAL keeps the module's symbols out of the lookups of other libraries.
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
    // The entry function is given the library handle; a module without one counts as failed.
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

void prepareDisplay()
{
    // Opened on the first call and kept. A failed open is kept too, so later calls throw as well.
    static auto* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        throw HostError ("no X display to show the editor on");
    internWindowManagerAtoms (display);
}

juce::Image imageOfDrawable (Display* display, Drawable drawable, juce::Rectangle<int> area)
{
    auto* grabbed = XGetImage (display, drawable, area.getX(), area.getY(), (unsigned)area.getWidth(),
                               (unsigned)area.getHeight(), AllPlanes, ZPixmap);
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

    // A failed grab gives the black image made above, at the requested size.
    if (grabbed == nullptr)
        return image;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (grabbed, x, y);
            // Red, green and blue are taken as bytes from the top down: 0x336699 gives 0x33, 0x66
            // and 0x99.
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
