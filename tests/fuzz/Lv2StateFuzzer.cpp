// Hands arbitrary bytes to the built LV2 bundle's state entry point, as an LV2 host hands back a
// stored session, then saves again. An input that starts as the processor's blob does ("VC2!")
// is stored as the plug-in stores it, in the framework's base-64 text, so that mutations reach
// the processor; any other input picks the key and type with its first byte and hands the rest
// over as the value.

#include "Lv2Host.h"

#include <lv2/atom/atom.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace morvelt::host;
    static const Lv2Bundle bundle (defaultLv2BundlePath());
    static Lv2Instance instance (bundle, 48000.0, 512);
    static const char* const types[]{ LV2_ATOM__String, LV2_ATOM__Int, LV2_ATOM__Chunk, LV2_ATOM__Path };
    const std::string stateKey = MORVELT_LV2_URI ":StateString", programKey = MORVELT_LV2_URI ":Program";

    if (size == 0)
        return 0;

    Lv2StateProperty property{ stateKey, LV2_ATOM__String, {} };

    if (size >= 4 && std::memcmp (data, "VC2!", 4) == 0)
    {
        const auto text = juce::MemoryBlock (data, size).toBase64Encoding();
        property.value.assign (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() + 1);
    }
    else
    {
        property.key = (data[0] & 0x80) != 0 ? programKey : stateKey;
        property.type = types[data[0] & 3];
        property.value.assign (data + 1, data + size);
    }

    instance.restoreState ({ property });
    instance.saveState();
    return 0;
}
