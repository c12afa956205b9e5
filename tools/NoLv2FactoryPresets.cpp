// Builds without the LV2 format (it is for Linux hosts) make no LV2 presets.

#include "Lv2FactoryPresets.h"

#include "HostError.h"

namespace morvelt::presets
{
void writeLv2Presets (const std::string& bundlePath)
{
    throw host::HostError ("this build makes no LV2 bundle, so no presets for " + bundlePath);
}
} // namespace morvelt::presets
