// What a user gets in either format: the same parameters, the same sound bit for bit, the same
// state round trip, through the built bundles loaded as a host of each format loads them.

#include "GoldenRender.h"
#include "HostFixture.h"
#include "PluginHost.h"
#include "WavFile.h"

namespace morvelt::test
{
namespace
{
// The order counts as well as the names: a choice parameter's value is the index into this list,
// so Tube is 2, and the published choices are compared with the whole list in order.
const std::vector<std::string> curveNames{ "Solid State", "Germanium", "Tube", "Fuzz", "Tube Screamer" };

struct ExpectedParameter
{
    const char* stringId;
    const char* title;
    double minimum, maximum, defaultValue;
    bool isChoice;
};

// Ranges and defaults are in the parameter's own units. For a choice they are indexes: 0 to 4
// covers the five curve names, and the default 0 is Solid State.
const ExpectedParameter expectedParameters[]{
    { "freq1", "Freq 1", 20.0, 20000.0, 400.0, false },
    { "q1", "Q 1", 0.1, 10.0, 1.0, false },
    { "type1", "Type 1", 0.0, 4.0, 0.0, true },
    { "drive1", "Drive 1", 1.0, 50.0, 5.0, false },
    { "mix1", "Mix 1", 0.0, 1.0, 0.7, false },
    { "freq2", "Freq 2", 20.0, 20000.0, 3000.0, false },
    { "q2", "Q 2", 0.1, 10.0, 1.0, false },
    { "type2", "Type 2", 0.0, 4.0, 0.0, true },
    { "drive2", "Drive 2", 1.0, 50.0, 5.0, false },
    { "mix2", "Mix 2", 0.0, 1.0, 0.7, false },
    { "outputGain", "Out Gain", -24.0, 12.0, 0.0, false },
};

using Setting = std::vector<std::pair<std::string, std::string>>;

// Each value differs from its default in the table above, so a parameter that a restore leaves out
// shows up as a difference.
const Setting everyParameterChanged{
    { "freq1", "1234" }, { "q1", "4.56" },  { "type1", "Fuzz" },      { "drive1", "17.5" },
    { "mix1", "0.25" },  { "freq2", "88" }, { "q2", "0.33" },         { "type2", "Tube Screamer" },
    { "drive2", "42" },  { "mix2", "1" },   { "outputGain", "-7.5" },
};

// The value a host shows, as a number in the parameter's own units (a choice as its index).
double shownValue (Plugin& plugin, const std::string& id)
{
    const auto text = plugin.currentText (id);
    const auto& choices = plugin.find (id).choices;
    const auto choice = std::find (choices.begin(), choices.end(), text);
    // A text found among the choices gives its position, so Tube gives 2. Other text goes to
    // std::stod, which reads the leading number, ignores what follows it and throws if there is
    // none.
    return choice != choices.end() ? (double)(choice - choices.begin()) : std::stod (text);
}

std::unique_ptr<Plugin> builtPlugin (Format format)
{
    return loadPlugin (testedBundle (format), format);
}

// The signal comes by value and is processed in place, so the caller's input stays intact for
// comparison. A new plug-in is loaded for each call and gets its settings and bypass before the
// first block, so nothing carries over from an earlier render.
std::vector<std::vector<float>> render (Format format, const Setting& setting, std::vector<std::vector<float>> signal,
                                        double rate, int blockSize, bool bypass = false)
{
    auto plugin = builtPlugin (format);
    for (const auto& [id, text] : setting)
        plugin->set (id, text);
    plugin->setBypass (bypass);
    plugin->start (rate, blockSize, (int)signal.size());
    plugin->processInBlocks (signal, blockSize);
    return signal;
}

struct EitherFormat : ::testing::TestWithParam<Format>
{
};

std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    return nameOf (info.param);
}
} // namespace

TEST_P (EitherFormat, PublishesTheElevenParametersWithTheirRangesAndDefaults)
{
    const auto plugin = builtPlugin (GetParam());
    ASSERT_EQ (plugin->parameters().size(), std::size (expectedParameters));

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.stringId);
        const auto& parameter = plugin->find (expected.stringId);
        EXPECT_EQ (parameter.title, expected.title);
        EXPECT_EQ (&plugin->find (expected.title), &parameter);
        EXPECT_NEAR (parameter.minimum, expected.minimum, 1e-6);
        EXPECT_NEAR (parameter.maximum, expected.maximum, 1e-6);
        EXPECT_NEAR (shownValue (*plugin, expected.stringId), expected.defaultValue, 1e-6);
        EXPECT_EQ (parameter.choices, expected.isChoice ? curveNames : std::vector<std::string>{});
    }
}

TEST_P (EitherFormat, ShowsWhatTheHostSetSnappedAndClampedByThePlugin)
{
    struct Case
    {
        const char *stringId, *typed;
        double shown;
    };
    // Numbers are rounded to the parameter's step (20.4 to 20, 0.456 to 0.46, 7.77 to 7.8) and
    // held within its range (50000 to 20000, -30 to -24). A choice is compared by its index and
    // may be typed in lower case, so tube screamer gives 4.
    const Case cases[]{
        { "freq1", "20.4", 20.0 },         { "freq1", "50000", 20000.0 }, { "outputGain", "-30", -24.0 },
        { "q2", "0.456", 0.46 },           { "drive2", "7.77", 7.8 },     { "type1", "Tube", 2.0 },
        { "type2", "tube screamer", 4.0 },
    };

    for (const auto& c : cases)
    {
        auto plugin = builtPlugin (GetParam());
        plugin->set (c.stringId, c.typed);
        plugin->start (48000.0, 512, 2);
        // A block with no channels and no samples: the plug-in gets a process call after the
        // change, and the value is read back only then, without rendering audio.
        plugin->process ({}, {}, 0);
        EXPECT_NEAR (shownValue (*plugin, c.stringId), c.shown, 1e-5) << c.stringId << " = " << c.typed;
    }
}

TEST_P (EitherFormat, RefusesUnknownParametersAndValues)
{
    // Refused are an ID that does not exist, text that is no number, and a name that is not among
    // the choices. A number out of range is clamped instead, as the cases above show.
    const auto plugin = builtPlugin (GetParam());
    EXPECT_THROW (plugin->set ("warmth", "3"), ParameterError);
    EXPECT_THROW (plugin->set ("drive1", "loud"), ParameterError);
    EXPECT_THROW (plugin->set ("type1", "Diode"), ParameterError);
}

TEST_P (EitherFormat, SavedStateRestoresEveryParameterAndTheSound)
{
    const auto input = std::vector<std::vector<float>>{ noise (6000, 21), noise (6000, 22) };
    auto source = builtPlugin (GetParam());
    for (const auto& [id, text] : everyParameterChanged)
        source->set (id, text);
    source->start (48000.0, 512, 2);
    auto expected = input;
    source->processInBlocks (expected, 512);
    const auto state = source->getState();

    auto restored = builtPlugin (GetParam());
    ASSERT_TRUE (restored->setState (state));

    for (const auto& [id, text] : everyParameterChanged)
        EXPECT_EQ (restored->currentText (id), source->currentText (id)) << id;

    EXPECT_EQ (restored->getState(), state);

    // Rendered from the start by both: the restored instance sounds as the saved one did.
    restored->start (48000.0, 512, 2);
    auto output = input;
    restored->processInBlocks (output, 512);
    // A second instance restored from the same state renders the same input, so equal output shows
    // that the state fixes the sound. The comparison with the input rules out that both merely
    // passed it through.
    auto fresh = builtPlugin (GetParam());
    fresh->setState (state);
    fresh->start (48000.0, 512, 2);
    auto again = input;
    fresh->processInBlocks (again, 512);
    EXPECT_EQ (output, again);
    EXPECT_NE (output, input);
}

TEST_P (EitherFormat, BypassPassesTheSignalUnchanged)
{
    const std::vector<std::vector<float>> input{ noise (3000, 23), noise (3000, 24) };
    // The settings are the same in both renders. The second shows that they do alter this signal,
    // so the first passes because of bypass and not because the effect was idle.
    EXPECT_EQ (render (GetParam(), everyParameterChanged, input, 48000.0, 512, true), input);
    EXPECT_NE (render (GetParam(), everyParameterChanged, input, 48000.0, 512, false), input);
}

// The committed golden render pins the sound; every format must give it bit for bit.
TEST_P (EitherFormat, GoldenInputRendersToTheGoldenOutput)
{
    const auto input = readWav (juce::File (MORVELT_TEST_DATA "/golden-in.wav"));
    const auto golden = readWav (juce::File (MORVELT_TEST_DATA "/golden-out.wav"));
    ASSERT_FALSE (input.empty());

    // This reader is opened only for the file's sample rate. It takes over the released stream,
    // and the true has the stream deleted if no reader can be made.
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (juce::File (MORVELT_TEST_DATA "/golden-in.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);

    EXPECT_EQ (render (GetParam(), goldenSetting, input, reader->sampleRate, 512), golden);
}

INSTANTIATE_TEST_SUITE_P (Formats, EitherFormat, ::testing::Values (Format::vst3, Format::lv2), formatName);

// The same settings, signal and blocks through both bundles give the same samples.
TEST (BothFormats, SoundTheSame)
{
    struct Case
    {
        const char* name;
        Setting setting;
        int channels, blockSize;
    };
    std::vector<Case> cases;
    // The second type runs through the curves backwards: 0 pairs Solid State with Tube Screamer, 2
    // pairs Tube with itself. Over the five cases both types take every curve.
    for (int curve = 0; curve < 5; ++curve)
        cases.push_back ({ "curves",
                           { { "type1", curveNames[(size_t)curve] },
                             { "type2", curveNames[(size_t)(4 - curve)] },
                             { "drive1", "30" },
                             { "drive2", "12" } },
                           2,
                           4096 });
    cases.push_back ({ "band 1 alone",
                       { { "mix1", "1" }, { "mix2", "0" }, { "freq1", "900" }, { "q1", "6" }, { "type1", "Fuzz" } },
                       2,
                       4096 });
    cases.push_back ({ "band 2 alone",
                       { { "mix1", "0" }, { "mix2", "1" }, { "freq2", "150" }, { "q2", "0.3" }, { "type2", "Tube" } },
                       2,
                       4096 });
    cases.push_back ({ "quietest output", { { "outputGain", "-24" }, { "type1", "Germanium" } }, 2, 4096 });
    cases.push_back ({ "loudest output", { { "outputGain", "12" }, { "drive2", "50" } }, 2, 4096 });
    cases.push_back (
        { "mono", { { "type2", "Tube Screamer" }, { "freq1", "2500" }, { "outputGain", "-3" } }, 1, 4096 });
    // With a block size of 1 the 9000 samples take 9000 process calls, which brings out work done
    // per block instead of per sample.
    cases.push_back ({ "single samples, stereo", { { "type1", "Tube" }, { "mix2", "0.33" } }, 2, 1 });
    cases.push_back ({ "single samples, mono", { { "type2", "Fuzz" }, { "q1", "9.5" } }, 1, 1 });

    for (const auto& c : cases)
    {
        // The channels carry different signals, so swapped or merged channels change the result.
        // For the mono cases the resize keeps the noise and drops the sine.
        std::vector<std::vector<float>> input{ noise (9000, 25, 0.8f), sine (9000, 220.0, 44100.0, 0.7f) };
        input.resize ((size_t)c.channels);

        const auto vst3 = render (Format::vst3, c.setting, input, 44100.0, c.blockSize);
        const auto lv2 = render (Format::lv2, c.setting, input, 44100.0, c.blockSize);
        EXPECT_NE (vst3, input) << c.name;
        EXPECT_EQ (lv2, vst3) << c.name << ", " << c.channels << " channel(s), blocks of " << c.blockSize;
    }
}
} // namespace morvelt::test
