// Morvelt in jalv, Debian's reference LV2 host, running in real time on a JACK server that the
// test starts for itself (the dummy driver, synchronous, so that every period is processed whole
// on a loaded machine). jalv's console lists the factory presets and applies one; a metronome of
// JACK's example clients plays through Morvelt's JACK ports, and jack_rec records what goes in and
// what comes out, which the test compares with the same input rendered offline with the preset.
// jalv's window (GTK, on the virtual display the test runs on) dumps what the plug-in tells it.

#include "../FactoryPresetCases.h"
#include "../RunProgram.h"
#include "../Spawned.h"
#include "../host/Lv2Fixture.h"
#include "../host/WavFile.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace morvelt::test
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int period = 256;
const juce::String jalvClient ("morvelt-under-test");
const juce::String metronomeClient ("metronome");
const juce::String metronomePort = metronomeClient + ":100_bpm";

bool portExists (const juce::String& port)
{
    return juce::StringArray::fromLines (runProgram ({ "jack_lsp" }).output).contains (port);
}

// What Morvelt makes of the recorded input, offline, from the first note that follows silence:
// the instance in jalv has let its filters ring out by then, as a fresh one starts.
struct Comparison
{
    std::vector<float> input, expected, recorded;
};

Comparison fromFirstNoteAfterSilence (const std::vector<std::vector<float>>& recording, const std::string& presetUri)
{
    const auto& dry = recording[0];
    constexpr size_t silence = 4800;
    size_t onset = 0;
    for (size_t i = silence, quiet = 0; i < dry.size() && onset == 0; ++i)
    {
        quiet = dry[i - 1] == 0.0f ? quiet + 1 : 0;
        if (quiet >= silence && dry[i] != 0.0f)
            onset = i;
    }

    Comparison result;
    if (onset == 0)
        return result;

    result.input.assign (dry.begin() + (std::ptrdiff_t)onset, dry.end());
    result.recorded.assign (recording[1].begin() + (std::ptrdiff_t)onset, recording[1].end());
    Lv2Instance instance (lv2Bundle(), sampleRate, period);
    if (!presetUri.empty())
        instance.applyPreset (presetUri);
    result.expected = renderLv2 (instance, { result.input }, period).front();
    return result;
}

// The values the plug-in announces after a preset, by property URI, as the host layer receives
// them from the built bundle.
std::map<std::string, float> announcedAfter (const std::string& presetUri)
{
    Lv2Instance instance (lv2Bundle(), sampleRate, period);
    if (!presetUri.empty())
        instance.applyPreset (presetUri);
    instance.exchangeMessages();
    return instance.announcedValues();
}

// jalv's dump of what went between the plug-in and its window: the patch:Set messages from the
// plug-in as property URI and value, in their order, and how many patch:Get the window sent.
struct Dump
{
    std::vector<std::pair<std::string, float>> sets;
    int gets = 0;
};

Dump readDump (const juce::String& output)
{
    Dump dump;
    bool fromPlugin = false;
    std::string property;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (line.startsWith ("## "))
        {
            fromPlugin = line.startsWith ("## Plugin => UI");
            property.clear();
        }
        else if (!fromPlugin && line.contains ("a patch:Get"))
            ++dump.gets;
        else if (fromPlugin && line.contains ("patch:property <"))
            property =
                line.fromFirstOccurrenceOf ("<", false, false).upToFirstOccurrenceOf (">", false, false).toStdString();
        else if (fromPlugin && !property.empty() && line.contains ("patch:value \""))
            dump.sets.emplace_back (property, line.fromFirstOccurrenceOf ("\"", false, false).getFloatValue());
    }
    return dump;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::fabs (a[i] - b[i]));
    return largest;
}

class JalvSession : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ (
            runProgram ({ "sh", "-c", "command -v jackd jalv jack_metro jack_rec jack_connect stdbuf" }).exitCode, 0)
            << "jalv or jackd2 is not installed: the test command installs them with apt-get";

        folder = juce::File::createTempFile ("morvelt-jalv");
        ASSERT_TRUE (folder.createDirectory());

        setenv ("LV2_PATH", juce::File (testedBundle (Format::lv2)).getParentDirectory().getFullPathName().toRawUTF8(),
                1);
        ASSERT_NO_FATAL_FAILURE (startJackServer (jackd, "morvelt-test-" + juce::String (getpid()), (int)sampleRate,
                                                  period, folder.getChildFile ("jackd.log")));

        // Unbuffered, so that its console's answers reach the log as it gives them.
        jalv = std::make_unique<Spawned> (
            juce::StringArray{ "stdbuf", "-o0", "jalv", "-n", jalvClient, "-x", MORVELT_LV2_URI },
            folder.getChildFile ("jalv.log"));
        ASSERT_TRUE (eventually ([] { return portExists (jalvClient + ":audio_out_1"); })) << jalv->output();

        jalv->send ("presets");
        ASSERT_TRUE (eventually ([] { return presetsListed().size() == std::size (presets::factoryPresets); }))
            << jalv->output();

        metronome = std::make_unique<Spawned> (juce::StringArray{ "jack_metro", "-n", metronomeClient, "-b", "100",
                                                                  "-f", "220", "-A", "0.5", "-D", "300" },
                                               folder.getChildFile ("metronome.log"));
        ASSERT_TRUE (eventually ([] { return portExists (metronomePort); })) << metronome->output();
        for (const auto* input : { ":audio_in_1", ":audio_in_2" })
            ASSERT_EQ (runProgram ({ "jack_connect", metronomePort, jalvClient + input }).exitCode, 0);
    }

    static void TearDownTestSuite()
    {
        metronome.reset();
        jalv.reset();
        jackd.reset();
        folder.deleteRecursively();
    }

    // What jalv's console printed for "presets": "URI (label)" per preset, by label.
    static std::map<std::string, std::string> presetsListed()
    {
        std::map<std::string, std::string> listed;
        for (const auto& line : juce::StringArray::fromLines (jalv->output()))
        {
            const auto entry = line.fromFirstOccurrenceOf (MORVELT_LV2_URI "/", true, false).trim();
            if (entry.isNotEmpty() && entry.endsWithChar (')'))
                listed[entry.fromFirstOccurrenceOf (" (", false, false).dropLastCharacters (1).toStdString()] =
                    entry.upToFirstOccurrenceOf (" (", false, false).toStdString();
        }
        return listed;
    }

    // Applies a preset on jalv's console, then records three seconds of Morvelt's input and output.
    static std::vector<std::vector<float>> applyAndRecord (const std::string& presetUri)
    {
        const auto prompts = jalv->output().length();
        jalv->send ("preset " + presetUri);
        // jalv applies a preset with its audio paused, and prompts again once it has.
        EXPECT_TRUE (eventually ([prompts] { return jalv->output().substring (prompts).contains ("> "); }))
            << jalv->output();

        const auto file = folder.getChildFile ("recorded.wav");
        file.deleteFile();
        const auto recorded = runProgram ({ "jack_rec", "-f", file.getFullPathName(), "-d", "3", "-b", "32",
                                            metronomePort, jalvClient + ":audio_out_1" });
        EXPECT_EQ (recorded.exitCode, 0) << recorded.output;
        return readWav (file);
    }

    static inline juce::File folder;
    static inline std::unique_ptr<Spawned> jackd, jalv, metronome;
};

TEST_F (JalvSession, ConsoleListsEveryFactoryPresetByName)
{
    std::vector<std::string> labels;
    for (const auto& [label, uri] : presetsListed())
        labels.push_back (label);

    auto names = presetNames();
    std::sort (names.begin(), names.end());
    EXPECT_EQ (labels, names) << jalv->output();
}

// Each preset applied on jalv's console sounds in real time as the preset rendered offline does,
// and not as the preset before it.
TEST_F (JalvSession, AppliedPresetSoundsAsItsOfflineRender)
{
    const auto listed = presetsListed();
    std::string previousUri;

    for (const auto* name : { "Fuzz Lead", "Telephone" })
    {
        SCOPED_TRACE (name);
        ASSERT_EQ (listed.count (name), 1u);
        const auto uri = listed.at (name);

        const auto recording = applyAndRecord (uri);
        ASSERT_EQ (recording.size(), 2u);

        const auto withPreset = fromFirstNoteAfterSilence (recording, uri);
        const auto withPrevious = fromFirstNoteAfterSilence (recording, previousUri);
        ASSERT_GT (withPreset.input.size(), (size_t)sampleRate) << "no note followed a silence";

        EXPECT_LT (largestDifference (withPreset.recorded, withPreset.expected), 1.0e-5f);
        EXPECT_GT (largestDifference (withPrevious.recorded, withPrevious.expected), 0.05f);
        previousUri = uri;
    }
}
// jalv's window asks for the values once (patch:Get). The values of the preset it loads at start
// reach it once more without asking, with the first block, as they reach a host that never asks.
TEST_F (JalvSession, WindowIsToldThePresetsValuesUnasked)
{
    const auto uri = presetsListed().at ("Fuzz Lead");
    const auto expected = announcedAfter (uri);
    ASSERT_EQ (expected.size(), 11u);
    ASSERT_NE (expected, announcedAfter ({})) << "the preset is the defaults: nothing to tell apart";

    Spawned window ({ "stdbuf", "-o0", "jalv.gtk3", "--generic-ui", "--dump", "--preset", juce::String (uri),
                      "--jack-name", "morvelt-window", "--exact-jack-name", MORVELT_LV2_URI },
                    folder.getChildFile ("jalv-window.log"));
    ASSERT_TRUE (window.started());
    const auto answeredAndAnnounced = [&]
    {
        const auto dump = readDump (window.output());
        return dump.gets > 0 && dump.sets.size() >= (size_t)(dump.gets + 1) * expected.size();
    };
    EXPECT_TRUE (eventually (answeredAndAnnounced)) << window.output();
    window.stop();

    const auto dump = readDump (window.output());
    for (const auto& [property, value] : expected)
    {
        SCOPED_TRACE (property);
        int told = 0;
        for (const auto& [setProperty, setValue] : dump.sets)
            if (setProperty == property)
            {
                ++told;
                EXPECT_NEAR (setValue, value, 1.0e-6f * std::max (1.0f, std::fabs (value)));
            }
        EXPECT_EQ (told, dump.gets + 1);
    }
}
} // namespace
} // namespace morvelt::test
