#include "../host/HostFixture.h"
#include "../host/WavFile.h"

namespace morvelt::test
{
namespace
{
struct RunResult
{
    int exitCode;
    std::string output;
};

RunResult runTool (const juce::StringArray& arguments)
{
    juce::StringArray command{ MORVELT_RENDER_TOOL };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start the tool" };

    const auto output = process.readAllProcessOutput().toStdString();
    process.waitForProcessToFinish (60000);
    return { (int)process.getExitCode(), output };
}

void writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double rate, int bits = 32)
{
    juce::AudioBuffer<float> audio ((int)channels.size(), (int)channels.front().size());
    for (size_t c = 0; c < channels.size(); ++c)
        audio.copyFrom ((int)c, 0, channels[c].data(), (int)channels[c].size());

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned)channels.size(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

const std::pair<const char*, const char*> setting[]{
    { "freq1", "820" },  { "type1", "Tube" }, { "drive1", "11" },  { "mix1", "0.6" },
    { "freq2", "3900" }, { "q2", "4" },       { "type2", "Fuzz" }, { "outputGain", "-3" },
};

juce::StringArray settingArguments()
{
    juce::StringArray arguments;
    for (const auto& [id, value] : setting)
        arguments.addArray ({ "--set", juce::String (id) + "=" + value });
    return arguments;
}

struct RenderToolTest : ::testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace

TEST_F (RenderToolTest, RendersExactlyWhatTheHostLayerRenders)
{
    for (const auto channels : { 1, 2 })
    {
        std::vector<std::vector<float>> input{ noise (20000, 11) };
        if (channels == 2)
            input.push_back (sine (20000, 330.0, 44100.0));

        const auto in = folder.getChildFile ("in.wav");
        writeWav (in, input, 44100.0);

        Track track (channels, 44100.0);
        for (const auto& [id, value] : setting)
            track.set (id, value);
        const auto expected = track.run (input, 512);

        for (const auto blockSize : { 1, 37, 512, 4096 })
        {
            const auto out = folder.getChildFile ("out-" + juce::String (blockSize) + ".wav");
            auto arguments =
                juce::StringArray{ in.getFullPathName(),    "-o", out.getFullPathName(), "--float", "--block",
                                   juce::String (blockSize) };
            arguments.addArray (settingArguments());

            const auto result = runTool (arguments);
            ASSERT_EQ (result.exitCode, 0) << result.output;
            EXPECT_EQ (readWav (out), expected) << channels << " channel(s), blocks of " << blockSize;
        }
    }
}

// The committed golden render pins the sound. Regenerate it (scripts/make-fixtures.sh) only
// when the sound is meant to change.
TEST_F (RenderToolTest, GoldenRenderIsUnchanged)
{
    const auto out = folder.getChildFile ("golden.wav");
    const auto result = runTool ({ MORVELT_TEST_DATA "/golden-in.wav",
                                   "-o",
                                   out.getFullPathName(),
                                   "--float",
                                   "--set",
                                   "freq1=650",
                                   "--set",
                                   "q1=3",
                                   "--set",
                                   "type1=Fuzz",
                                   "--set",
                                   "drive1=7.5",
                                   "--set",
                                   "mix1=0.55",
                                   "--set",
                                   "freq2=4100",
                                   "--set",
                                   "q2=0.8",
                                   "--set",
                                   "type2=Germanium",
                                   "--set",
                                   "drive2=22",
                                   "--set",
                                   "mix2=0.9",
                                   "--set",
                                   "outputGain=-4.5" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto golden = readWav (juce::File (MORVELT_TEST_DATA "/golden-out.wav"));
    ASSERT_FALSE (golden.empty());
    EXPECT_EQ (readWav (out), golden);
}

TEST_F (RenderToolTest, SavedStatesAndBypassComeThroughTheHost)
{
    const auto in = folder.getChildFile ("in.wav");
    const std::vector<std::vector<float>> input{ noise (4000, 12), noise (4000, 13) };
    writeWav (in, input, 48000.0);

    const auto bypassed = folder.getChildFile ("bypassed.wav");
    ASSERT_EQ (runTool ({ in.getFullPathName(), "-o", bypassed.getFullPathName(), "--float", "--bypass" }).exitCode, 0);
    EXPECT_EQ (readWav (bypassed), input);

    const auto state = folder.getChildFile ("state.bin");
    auto first = juce::StringArray{
        in.getFullPathName(),   "-o", folder.getChildFile ("a.wav").getFullPathName(), "--float", "--save-state",
        state.getFullPathName()
    };
    first.addArray (settingArguments());
    ASSERT_EQ (runTool (first).exitCode, 0);

    const auto fromState = folder.getChildFile ("b.wav");
    ASSERT_EQ (runTool ({ in.getFullPathName(), "-o", fromState.getFullPathName(), "--float", "--state",
                          state.getFullPathName() })
                   .exitCode,
               0);
    EXPECT_EQ (readWav (fromState), readWav (folder.getChildFile ("a.wav")));
}

TEST_F (RenderToolTest, RendersTheDemoWithoutAnInput)
{
    const auto out = folder.getChildFile ("demo.wav");
    const auto result = runTool ({ "-o", out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto dry = readWav (folder.getChildFile ("demo-dry.wav"));
    const auto wet = readWav (out);
    ASSERT_EQ (wet.size(), 2u);
    ASSERT_EQ (dry.size(), 2u);
    EXPECT_GT (wet[0].size(), 48000u * 3);
    EXPECT_NE (wet, dry);
    EXPECT_NE (result.output.find ("x realtime"), std::string::npos) << result.output;
}

TEST_F (RenderToolTest, SaysWhenThePluginClampsAValue)
{
    const auto in = folder.getChildFile ("in.wav");
    writeWav (in, { noise (1000, 14) }, 48000.0);
    const auto result = runTool (
        { in.getFullPathName(), "-o", folder.getChildFile ("o.wav").getFullPathName(), "--set", "freq1=50000" });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_NE (result.output.find ("clamps it to 20000"), std::string::npos) << result.output;
}

TEST_F (RenderToolTest, BadInputIsRefusedClearlyAndLeavesNoOutput)
{
    const auto good = folder.getChildFile ("good.wav");
    writeWav (good, { noise (1000, 15) }, 48000.0);
    const auto surround = folder.getChildFile ("surround.wav");
    writeWav (surround, { noise (100, 1), noise (100, 2), noise (100, 3) }, 48000.0);
    const auto text = folder.getChildFile ("text.wav");
    text.replaceWithText ("not audio");

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        const char* message;
        int exitCode;
    };
    const auto out = folder.getChildFile ("out.wav").getFullPathName();
    const auto goodPath = good.getFullPathName();

    const Case cases[]{
        { "missing input", { folder.getChildFile ("none.wav").getFullPathName(), "-o", out }, "no such file", 1 },
        { "not audio", { text.getFullPathName(), "-o", out }, "not a WAV, AIFF or FLAC file", 1 },
        { "three channels", { surround.getFullPathName(), "-o", out }, "has 3 channels", 1 },
        { "unknown parameter", { goodPath, "-o", out, "--set", "warmth=3" }, "unknown parameter \"warmth\"", 2 },
        { "valid ones listed", { goodPath, "-o", out, "--set", "warmth=3" }, "Out Gain", 2 },
        { "not a number", { goodPath, "-o", out, "--set", "drive1=loud" }, "\"loud\" is not a number", 2 },
        { "not a curve", { goodPath, "-o", out, "--set", "type1=Diode" }, "\"Diode\" is not a choice", 2 },
        { "bad setting", { goodPath, "-o", out, "--set", "drive1" }, "--set takes ID=VALUE", 2 },
        { "bad block size", { goodPath, "-o", out, "--block", "0" }, "--block takes", 2 },
        { "unwritable output", { goodPath, "-o", "/nonexistent-folder/out.wav" }, "cannot write", 1 },
        { "missing bundle", { goodPath, "-o", out, "--plugin", "/nonexistent/Other.vst3" }, "no VST3 module", 1 },
        { "unknown option", { goodPath, "-o", out, "--loud" }, "unknown option --loud", 2 },
    };

    for (const auto& c : cases)
    {
        const auto result = runTool (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.name << ": " << result.output;
        EXPECT_NE (result.output.find (c.message), std::string::npos) << c.name << ": " << result.output;
        EXPECT_FALSE (juce::File (out).exists()) << c.name;
        EXPECT_FALSE (juce::File ("/nonexistent-folder").exists());
    }
}
} // namespace morvelt::test
