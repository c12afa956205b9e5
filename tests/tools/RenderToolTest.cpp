#include "RenderTool.h"
#include "../host/GoldenRender.h"

#include "PluginHost.h"

#include <algorithm>

namespace morvelt::test
{
namespace
{
// Every test that renders runs through each bundle the build makes.
std::vector<std::string> formatNames()
{
    std::vector<std::string> names;
    for (const auto format : builtFormats())
        names.push_back (nameOf (format));
    return names;
}

const auto formats = formatNames();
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

        for (const auto& format : formats)
        {
            for (const auto blockSize : { 1, 37, 512, 4096 })
            {
                const auto out = folder.getChildFile ("out-" + juce::String (blockSize) + ".wav");
                auto arguments = juce::StringArray{
                    in.getFullPathName(),     "-o",       out.getFullPathName(), "--float", "--block",
                    juce::String (blockSize), "--format", format.c_str()
                };
                arguments.addArray (settingArguments());

                const auto result = runTool (arguments);
                ASSERT_EQ (result.exitCode, 0) << result.output;
                EXPECT_EQ (readWav (out), expected)
                    << format << ", " << channels << " channel(s), blocks of " << blockSize;
            }
        }
    }
}

// The committed golden render pins the sound. Regenerate it (scripts/make-fixtures.sh) only
// when the sound is meant to change.
TEST_F (RenderToolTest, GoldenRenderIsUnchanged)
{
    for (const auto& format : formats)
    {
        SCOPED_TRACE (format);
        const auto out = folder.getChildFile ("golden.wav");
        auto arguments = juce::StringArray{
            MORVELT_TEST_DATA "/golden-in.wav", "--format", format.c_str(), "-o", out.getFullPathName(), "--float"
        };
        arguments.addArray (goldenSettingArguments());
        const auto result = runTool (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto golden = readWav (juce::File (MORVELT_TEST_DATA "/golden-out.wav"));
        ASSERT_FALSE (golden.empty());
        EXPECT_EQ (readWav (out), golden);
    }
}

TEST_F (RenderToolTest, SavedStatesAndBypassComeThroughTheHost)
{
    const auto in = folder.getChildFile ("in.wav");
    const std::vector<std::vector<float>> input{ noise (4000, 12), noise (4000, 13) };
    writeWav (in, input, 48000.0);

    for (const auto& format : formats)
    {
        SCOPED_TRACE (format);
        const auto bypassed = folder.getChildFile ("bypassed.wav");
        ASSERT_EQ (runTool ({ in.getFullPathName(), "-o", bypassed.getFullPathName(), "--float", "--bypass", "--format",
                              format.c_str() })
                       .exitCode,
                   0);
        EXPECT_EQ (readWav (bypassed), input);

        const auto state = folder.getChildFile ("state.bin");
        auto first = juce::StringArray{ in.getFullPathName(),
                                        "-o",
                                        folder.getChildFile ("a.wav").getFullPathName(),
                                        "--float",
                                        "--save-state",
                                        state.getFullPathName(),
                                        "--format",
                                        format.c_str() };
        first.addArray (settingArguments());
        ASSERT_EQ (runTool (first).exitCode, 0);

        const auto fromState = folder.getChildFile ("b.wav");
        ASSERT_EQ (runTool ({ in.getFullPathName(), "-o", fromState.getFullPathName(), "--float", "--state",
                              state.getFullPathName(), "--format", format.c_str() })
                       .exitCode,
                   0);
        EXPECT_EQ (readWav (fromState), readWav (folder.getChildFile ("a.wav")));
        EXPECT_NE (readWav (fromState), input);
    }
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

    // Whole files cut short, as an interrupted copy leaves them, and a FLAC file whose middle
    // was overwritten: their headers promise more audio than they hold.
    const std::vector<std::vector<float>> longer{ noise (96000, 16), noise (96000, 17) };
    const auto wholeWav = folder.getChildFile ("whole.wav");
    writeWav (wholeWav, longer, 48000.0, 24);
    const auto wholeFlac = folder.getChildFile ("whole.flac");
    juce::FlacAudioFormat flac;
    writeAudioFile (flac, wholeFlac, longer, 48000.0, 24);

    const auto damagedCopy = [this] (const juce::File& whole, const char* name, auto damage)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (whole.loadFileAsData (bytes));
        damage (bytes);
        const auto copy = folder.getChildFile (name);
        EXPECT_TRUE (copy.replaceWithData (bytes.getData(), bytes.getSize()));
        return copy;
    };
    const auto cutInHalf = [] (juce::MemoryBlock& bytes) { bytes.setSize (bytes.getSize() / 2); };
    const auto truncatedWav = damagedCopy (wholeWav, "truncated.wav", cutInHalf);
    const auto truncatedFlac = damagedCopy (wholeFlac, "truncated.flac", cutInHalf);
    const auto damagedFlac = damagedCopy (wholeFlac, "damaged.flac",
                                          [] (juce::MemoryBlock& bytes)
                                          {
                                              auto* middle = static_cast<char*> (bytes.getData()) + bytes.getSize() / 2;
                                              std::fill_n (middle, 256, '\x5a');
                                          });

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        const char* message;
        int exitCode;
    };
    const auto out = folder.getChildFile ("out.wav").getFullPathName();
    const auto lv2IsBuilt = std::count (formats.begin(), formats.end(), nameOf (Format::lv2)) > 0;
    const auto goodPath = good.getFullPathName();

    const Case cases[]{
        { "missing input", { folder.getChildFile ("none.wav").getFullPathName(), "-o", out }, "no such file", 1 },
        { "not audio", { text.getFullPathName(), "-o", out }, "not a WAV, AIFF or FLAC file", 1 },
        { "three channels", { surround.getFullPathName(), "-o", out }, "has 3 channels", 1 },
        { "unknown parameter", { goodPath, "-o", out, "--set", "warmth=3" }, "unknown parameter \"warmth\"", 2 },
        { "valid ones listed", { goodPath, "-o", out, "--set", "warmth=3" }, "\n  outputGain (Out Gain)", 2 },
        { "truncated WAV", { truncatedWav.getFullPathName(), "-o", out }, "ends early or is damaged", 1 },
        { "truncated FLAC", { truncatedFlac.getFullPathName(), "-o", out }, "ends early or is damaged", 1 },
        { "FLAC damaged halfway", { damagedFlac.getFullPathName(), "-o", out }, "ends early or is damaged", 1 },
        { "not a number", { goodPath, "-o", out, "--set", "drive1=loud" }, "\"loud\" is not a number", 2 },
        { "not a curve", { goodPath, "-o", out, "--set", "type1=Diode" }, "\"Diode\" is not a choice", 2 },
        { "bad setting", { goodPath, "-o", out, "--set", "drive1" }, "--set takes ID=VALUE", 2 },
        { "bad block size", { goodPath, "-o", out, "--block", "0" }, "--block takes", 2 },
        { "unwritable output", { goodPath, "-o", "/nonexistent-folder/out.wav" }, "cannot write", 1 },
        { "missing bundle", { goodPath, "-o", out, "--plugin", "/nonexistent/Other.vst3" }, "no VST3 module", 1 },
        { "missing LV2 bundle",
          { goodPath, "-o", out, "--plugin", "/nonexistent/Other.lv2" },
          lv2IsBuilt ? "no LV2 manifest" : "this build loads no LV2 plug-ins",
          1 },
        { "bundle of no format",
          { goodPath, "-o", out, "--plugin", "/nonexistent/Other.dll" },
          "neither a .vst3 nor a .lv2",
          1 },
        { "unknown format", { goodPath, "-o", out, "--format", "aax" }, "the formats are VST3 and LV2", 2 },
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

// A fixed-point file holds nothing beyond full scale. The tool writes such samples at full scale
// and says how many there were; a float file keeps them as they are. With both mixes at 0 and the
// output at 0 dB the plug-in hands every sample through unchanged, so the input decides.
TEST_F (RenderToolTest, WarnsExactlyWhenAFixedPointOutputClips)
{
    constexpr auto largest24Bit = 8388607.0f / 8388608.0f;

    struct Case
    {
        const char* name;
        std::vector<float> samples;
        bool asFloat;
        const char* warning;
    };
    const Case cases[]{
        { "under full scale", { 0.5f, -0.5f, 0.25f, 0.0f }, false, nullptr },
        { "at full scale", { 1.0f, -1.0f, 0.5f, -0.25f }, false, nullptr },
        { "over full scale", { 1.5f, -2.0f, 0.5f, 1.0000001f }, false, "warning: 3 samples of" },
        { "over full scale as float", { 1.5f, -2.0f, 0.5f, 1.0000001f }, true, nullptr },
    };

    const auto in = folder.getChildFile ("in.wav");
    const auto out = folder.getChildFile ("out.wav");

    for (const auto& c : cases)
    {
        writeWav (in, { c.samples }, 48000.0);
        juce::StringArray arguments{
            in.getFullPathName(), "-o", out.getFullPathName(), "--set", "mix1=0", "--set", "mix2=0"
        };
        if (c.asFloat)
            arguments.add ("--float");

        const auto result = runTool (arguments);
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;

        const auto warned = result.output.find ("clipped at full scale") != std::string::npos;
        EXPECT_EQ (warned, c.warning != nullptr) << c.name << ": " << result.output;
        if (c.warning != nullptr)
        {
            EXPECT_NE (result.output.find (c.warning), std::string::npos) << c.name << ": " << result.output;
            EXPECT_NE (result.output.find ("(peak +6.0 dBFS)"), std::string::npos) << result.output;
            EXPECT_NE (result.output.find ("lower outputGain by 6.1 dB"), std::string::npos) << result.output;
        }

        auto expected = c.samples;
        if (!c.asFloat)
            for (auto& sample : expected)
                sample = juce::jlimit (-1.0f, largest24Bit, sample);

        EXPECT_EQ (readWav (out), std::vector<std::vector<float>>{ expected }) << c.name;
    }
}
} // namespace morvelt::test
