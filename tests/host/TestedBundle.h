#pragma once

#include "PluginHost.h"

#include <cstdlib>
#include <string>

namespace morvelt::test
{
// The bundle a test program runs against: the one the build made, or a packaged copy of it when
// the environment names one (MORVELT_TEST_VST3_BUNDLE, MORVELT_TEST_LV2_BUNDLE), so that the
// same checks run on what the packages install.
inline std::string testedBundle (host::Format format)
{
    const auto* packaged =
        std::getenv (format == host::Format::vst3 ? "MORVELT_TEST_VST3_BUNDLE" : "MORVELT_TEST_LV2_BUNDLE");
    return packaged != nullptr ? std::string (packaged) : host::builtBundle (format);
}
} // namespace morvelt::test
