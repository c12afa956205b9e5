/*
 * Implements the platform layer with the Win32 loader and GDI. Library handles travel as void
 * pointers and become HMODULE again for the calls into Windows. A module is opened, then entered,
 * and must be left again before it is closed. The screen grab copies an area into a bitmap whose
 * memory the program can read, then moves it pixel by pixel into a juce image.
 */
#include "Platform.h"
#include "Vst3Host.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>

#include <cstdio>

namespace morvelt::host::platform
{
namespace
{
// Must run straight after the failed call, before another Windows call replaces the thread's error
// code.
std::string describeLastError()
{
    char* text = nullptr;
    const auto code = GetLastError();
    // Windows allocates the text and stores its address in the variable, hence the cast of a
    // pointer to a pointer; LocalFree below gives it back. When there is no text for the code, the
    // message is just the number, as in " (error 126)".
    FormatMessageA (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                    nullptr, code, 0, reinterpret_cast<char*> (&text), 0, nullptr);
    std::string message = text != nullptr ? juce::String (text).trim().toStdString() : std::string();
    LocalFree (text);
    return message + " (error " + std::to_string (code) + ")";
}

HMODULE handleOf (void* library)
{
    return static_cast<HMODULE> (library);
}
} // namespace

std::filesystem::path moduleFileOf (const std::filesystem::path& bundle)
{
    // The library keeps the bundle's full name, extension included: Foo.vst3 holds
    // Contents/x86_64-win/Foo.vst3.
    return bundle / "Contents" / "x86_64-win" / bundle.filename();
}

// The framework's VST3 hosting on Windows looks for the library itself, not the bundle folder.
std::string frameworkPluginPathOf (const std::string& bundle)
{
    return moduleFileOf (std::filesystem::path (bundle)).string();
}

void* openLibrary (const std::filesystem::path& file, std::string& error)
{
    auto* library = LoadLibraryW (file.wstring().c_str());
    if (library == nullptr)
        error = describeLastError();
    return library;
}

void closeLibrary (void* library)
{
    FreeLibrary (handleOf (library));
}

void* findSymbol (void* library, const char* name)
{
    return reinterpret_cast<void*> (GetProcAddress (handleOf (library), name));
}

const char* const moduleEntryName = "InitDll";

bool enterModule (void* library)
{
    auto* entry = reinterpret_cast<bool (*)()> (findSymbol (library, moduleEntryName));
    // A module without the entry function counts as failed.
    return entry != nullptr && entry();
}

void exitModule (void* library)
{
    if (auto* exit = reinterpret_cast<bool (*)()> (findSymbol (library, "ExitDll")))
        exit();
}

const char* const viewPlatformType = Steinberg::kPlatformTypeHWND;

std::vector<juce::File> hostBundleFolders (const juce::String& format)
{
    // %CommonProgramFiles%\VST3, the one folder the format names on Windows.
    return { juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                 .getChildFile ("Common Files")
                 .getChildFile (format.toUpperCase()) };
}

bool standardErrorIsTerminal()
{
    return _isatty (_fileno (stderr)) != 0;
}

// Windows gives every program a desktop with its window manager; nothing to prepare.
void prepareDisplay() {}

juce::Image grabScreenArea (juce::Rectangle<int> area)
{
    const auto width = area.getWidth(), height = area.getHeight();
    auto* screen = GetDC (nullptr);
    auto* memory = CreateCompatibleDC (screen);

    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height; // rows from the top down
    format.bmiHeader.biPlanes = 1;
    // Four bytes a pixel leave no padding at the end of a row, so the loop below finds a pixel at
    // y * width + x: with a width of 100, x 5 and y 2 is number 205.
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;

    void* pixels = nullptr;
    auto* bitmap = CreateDIBSection (screen, &format, DIB_RGB_COLORS, &pixels, nullptr, 0);
    auto* previous = SelectObject (memory, bitmap);
    const auto copied = BitBlt (memory, 0, 0, width, height, screen, area.getX(), area.getY(), SRCCOPY) != 0;

    juce::Image image (juce::Image::RGB, width, height, true);

    // BI_RGB does not use the top byte of a pixel, so the loop fills it with full opacity. A
    // failed copy leaves the image black.
    if (copied && pixels != nullptr)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (
                    x, y, juce::Colour (0xff000000u | static_cast<const juce::uint32*> (pixels)[y * width + x]));

    // A bitmap cannot be deleted while a device context holds it, so the previous one goes back in
    // first.
    SelectObject (memory, previous);
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}
} // namespace morvelt::host::platform
