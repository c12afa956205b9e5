// Builds without the LV2 format (it is for Linux hosts) load VST3 bundles only.

#include "PluginAdapters.h"

namespace morvelt::host
{
std::unique_ptr<Plugin> makeLv2Plugin (const std::string& bundlePath)
{
    throw HostError ("this build loads no LV2 plug-ins, so not " + bundlePath);
}

std::string builtLv2Bundle()
{
    throw HostError ("this build makes no LV2 bundle");
}

bool buildsLv2()
{
    return false;
}
} // namespace morvelt::host
