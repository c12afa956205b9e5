#pragma once

// The two formats behind the face of PluginHost.h. Each lives in a file of its own, so that a
// build without one of the formats leaves its file out.

#include "PluginHost.h"

#include <map>
#include <memory>
#include <string>

namespace morvelt::host
{
std::unique_ptr<Plugin> makeVst3Plugin (const std::string& bundlePath);
std::unique_ptr<Plugin> makeLv2Plugin (const std::string& bundlePath);
std::string builtVst3Bundle();
std::string builtLv2Bundle();
bool buildsLv2();

// Bundles stay loaded for the life of the program, as a DAW keeps a module it has scanned.
template <typename Bundle>
const Bundle& loadedBundle (const std::string& path)
{
    static std::map<std::string, std::unique_ptr<Bundle>> bundles;
    auto& bundle = bundles[path];
    if (bundle == nullptr)
        bundle = std::make_unique<Bundle> (path);
    return *bundle;
}
} // namespace morvelt::host
