// Hands arbitrary bytes to the built bundle's component as the stream of a stored project,
// through the same calls a VST3 host makes, then saves again.

#include "Vst3Host.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace morvelt::host;
    static const Module bundle (defaultBundlePath());
    static Instance instance (bundle);

    instance.setState (Bytes (data, data + size));
    instance.getState();
    return 0;
}
