#pragma once

#include <string>

namespace morvelt::presets
{
// Writes presets.ttl into the .lv2 bundle and lists its presets in the bundle's manifest.ttl, in
// place of the framework's unnamed one.
void writeLv2Presets (const std::string& bundlePath);
} // namespace morvelt::presets
