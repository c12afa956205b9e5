#include "RenderTool.h"

namespace morvelt::test
{
namespace
{
// Runs the tool under GNU time, which counts the peak resident memory of the tool alone; the
// kernel's own count for a child of this test would include this process's memory.
long peakResidentKilobytes (const juce::StringArray& arguments)
{
    const juce::TemporaryFile report;
    juce::StringArray command{ "/usr/bin/time",    "-f", "%M", "-o", report.getFile().getFullPathName(),
                               MORVELT_RENDER_TOOL };
    command.addArray (arguments);

    return runProgram (command).exitCode == 0 ? report.getFile().loadFileAsString().getLargeIntValue() : -1;
}
} // namespace

// The tool streams: a long input renders exactly as the whole signal does in one go through the
// host layer, and the tool's memory does not grow with the input's length.
TEST_F (RenderToolTest, LongInputsRenderExactlyInMemoryThatDoesNotGrow)
{
    constexpr double rate = 48000.0;
    std::vector<long> kilobytes;

    for (const auto seconds : { 40, 240 })
    {
        const auto length = (size_t)(seconds * rate);
        const std::vector<std::vector<float>> input{ noise (length, 21, 0.4f), sine (length, 220.0, rate, 0.6f) };
        const auto in = folder.getChildFile ("long.wav");
        const auto out = folder.getChildFile ("long-out.wav");
        writeWav (in, input, rate);

        auto arguments = juce::StringArray{ in.getFullPathName(), "-o", out.getFullPathName(), "--float" };
        arguments.addArray (settingArguments());
        kilobytes.push_back (peakResidentKilobytes (arguments));
        ASSERT_GT (kilobytes.back(), 0) << "the render failed, or GNU time is missing";

        Track track (2, rate);
        for (const auto& [id, value] : setting)
            track.set (id, value);
        EXPECT_TRUE (readWav (out) == track.run (input)) << seconds << " s";
    }

    // Six times the input (another 77 MB of samples) may cost a few pages more, not the audio.
    EXPECT_LT (kilobytes[1] - kilobytes[0], 4096)
        << "40 s: " << kilobytes[0] << " KB, 240 s: " << kilobytes[1] << " KB";
}
} // namespace morvelt::test
