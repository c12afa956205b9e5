// Hands arbitrary bytes to the framework's WAV, AIFF and FLAC readers and reads what they accept
// as morvelt-render does: mono or stereo only, in chunks of 16384 frames, stopping at the first
// failed read. No input may crash, read outside its data, leak, or keep the reader busy for ever
// (the test's per-input time limit reports that as a finding).

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
// The readers tell the log why they refuse a header; the tool shows that, the fuzzer needs none of it.
struct QuietLog final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // These live until the process ends and are never torn down: libFuzzer leaves through exit(),
    // when the framework's own statics may already be gone.
    static auto* const log = new QuietLog();
    static auto* const formats = []
    {
        auto* manager = new juce::AudioFormatManager();
        manager->registerBasicFormats();
        return manager;
    }();
    juce::Logger::setCurrentLogger (log);

    // Without a file name every format has a go, as each would with a file named for it.
    const std::unique_ptr<juce::AudioFormatReader> reader (
        formats->createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));
    if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > 2)
        return 0;

    constexpr int chunk = 16384;
    juce::AudioBuffer<float> block ((int)reader->numChannels, chunk);

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += chunk)
    {
        const auto length = (int)std::min<juce::int64> (chunk, reader->lengthInSamples - position);
        if (!reader->read (&block, 0, length, position, true, true))
            break;
    }

    return 0;
}
