// Hands arbitrary bytes to the processor's state restore, as a host hands back a stored
// project, then saves again: neither may read outside the data, crash or leak.

#include "PluginProcessor.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Both live until the process ends and are never torn down: libFuzzer leaves through exit(),
    // when the framework's own statics may already be gone.
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new VantrelAudioProcessor();
    juce::ignoreUnused (framework);

    if (size > (std::size_t)std::numeric_limits<int>::max())
        return 0;

    processor.setStateInformation (data, (int)size);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
