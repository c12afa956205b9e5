#pragma once

// What the host layer does differently on each platform: loading a plug-in module, finding
// the library inside a bundle, its entry and exit functions, the window a view goes into, and
// the screen. One source file
// per platform implements this; the build picks it.

#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <string>
#include <vector>

namespace morvelt::host::platform
{
// The plug-in library inside a .vst3 bundle, as hosts on this platform look for it.
std::filesystem::path moduleFileOf (const std::filesystem::path& bundle);

// What the framework's own VST3 hosting wants to be given to find the plug-in in a bundle.
std::string frameworkPluginPathOf (const std::string& bundle);

// Opens a library; answers nullptr and says why in `error` when it cannot.
void* openLibrary (const std::filesystem::path& file, std::string& error);
void closeLibrary (void* library);
void* findSymbol (void* library, const char* name);

// The module's own entry and exit functions, which a host calls after loading it and before
// unloading it; the entry function's name, for messages.
bool enterModule (void* library);
void exitModule (void* library);
extern const char* const moduleEntryName;

// The kind of window a host on this platform gives a plug-in's view ("HWND", "X11EmbedWindowID").
extern const char* const viewPlatformType;

// The folders where hosts on this platform look for plug-in bundles of a format ("vst3",
// "lv2"): for one user, then for all.
std::vector<juce::File> hostBundleFolders (const juce::String& format);

// Whether standard error shows on a terminal, where progress may be drawn.
bool standardErrorIsTerminal();

// Makes the display ready for the framework's windows; call before the framework starts.
void prepareDisplay();

// What the screen shows in the given area, in screen pixels.
juce::Image grabScreenArea (juce::Rectangle<int> area);
} // namespace morvelt::host::platform
