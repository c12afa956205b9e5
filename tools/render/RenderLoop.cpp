/*
 * Moves audio from the input through the plug-in to the output in two nested steps: large chunks
 * for reading and writing, split into host blocks for processing. The same dry and wet buffers
 * serve every chunk. It ends without committing the output, which is left to the caller.
 */
#include "RenderLoop.h"

#include "Platform.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace morvelt::render
{
namespace
{
// A bar on the terminal for inputs long enough to wait for.
class Progress
{
public:
    // Shown for more than 20 s of audio, and only on a terminal, where the carriage return can
    // redraw the line.
    Progress (std::int64_t totalIn, double sampleRate)
        : total (totalIn),
          shown (host::platform::standardErrorIsTerminal() && totalIn > (std::int64_t) (sampleRate * 20))
    {
    }

    void update (std::int64_t done)
    {
        if (!shown)
            return;
        const auto width = 40;
        // done must not exceed total, or the padding width below would go negative; half way gives
        // 20 of 40 marks. The max keeps a total of zero from being a divisor.
        const auto filled = (int)(width * done / std::max<std::int64_t> (total, 1));
        std::cerr << "\r[" << std::string ((size_t)filled, '#') << std::string ((size_t)(width - filled), ' ') << "] "
                  << (100 * done / std::max<std::int64_t> (total, 1)) << "%" << std::flush;
        if (done >= total)
            std::cerr << "\n";
    }

private:
    std::int64_t total;
    bool shown;
};

// How many samples are read and written at a time; the host block size only decides how
// many the plug-in sees per call.
constexpr int samplesPerRead = 16384;
} // namespace

void render (host::Plugin& plugin, AudioInput& input, WavOutput& output, int blockSize, Levels& in, Levels& out)
{
    const auto channels = input.numChannels();
    // A whole number of host blocks, so that only the last block of the input can be shorter: 512
    // gives 32 blocks or 16384 samples, 1000 gives 16 blocks or 16000, and 65536 gives a single
    // block. blockSize must be at least 1.
    const auto chunk = blockSize * std::max (1, samplesPerRead / blockSize);
    juce::AudioBuffer<float> dry (channels, chunk), wet (channels, chunk);
    std::vector<const float*> inputs ((size_t)channels);
    std::vector<float*> outputs ((size_t)channels);
    Progress progress (input.length(), input.sampleRate());

    plugin.start (input.sampleRate(), blockSize, channels);

    for (std::int64_t position = 0; position < input.length(); position += chunk)
    {
        const auto length = (int)std::min<std::int64_t> (chunk, input.length() - position);
        input.read (dry, position, length);
        in.add (dry, length);

        for (int start = 0; start < length; start += blockSize)
        {
            for (int c = 0; c < channels; ++c)
            {
                inputs[(size_t)c] = dry.getReadPointer (c, start);
                outputs[(size_t)c] = wet.getWritePointer (c, start);
            }

            plugin.process (inputs, outputs, std::min (blockSize, length - start));
        }

        // Measured before writing, while the samples are still floats and can exceed full scale.
        out.add (wet, length);
        output.write (wet, length);
        progress.update (position + length);
    }
}
} // namespace morvelt::render
