// Morvelt in jalv, Debian's reference LV2 host, running in real time on a JACK server that the
// test starts for itself (the dummy driver, synchronous, so that every period is processed whole
// on a loaded machine). jalv's console lists the factory presets and applies one, and lists the
// eleven parameters' control ports with their values; another jalv sets ports from its command
// line. A metronome of JACK's example clients plays through Morvelt's JACK ports, and jack_rec
// records what goes in and what comes out, which the test compares with the same input rendered
// offline with the same preset or port values.

#include "../FactoryPresetCases.h"
#include "../RunProgram.h"
#include "../Spawned.h"
#include "../host/Lv2Fixture.h"
#include "../host/WavFile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace morvelt::test
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int period = 256;
const juce::String jalvClient ("morvelt-under-test");
const juce::String controlledClient ("morvelt-with-controls");
const juce::String metronomeClient ("metronome");
const juce::String metronomePort = metronomeClient + ":100_bpm";

bool portExists (const juce::String& port)
{
    return juce::StringArray::fromLines (runProgram ({ "jack_lsp" }).output).contains (port);
}

// What Morvelt makes of the recorded input, offline, from the first note that follows silence:
// the instance in jalv has let its filters ring out by then, as a fresh one starts. The offline
// instance is given the sound jalv's has.
struct Comparison
{
    std::vector<float> input, expected, recorded;
};

using Sound = std::function<void (Lv2Instance&)>;

Sound withPreset (const std::string& presetUri)
{
    return [presetUri] (Lv2Instance& instance)
    {
        if (!presetUri.empty())
            instance.applyPreset (presetUri);
    };
}

Comparison fromFirstNoteAfterSilence (const std::vector<std::vector<float>>& recording, const Sound& sound)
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
    sound (instance);
    result.expected = renderLv2 (instance, { result.input }, period).front();
    return result;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::fabs (a[i] - b[i]));
    return largest;
}

// A jalv on the test's JACK server, its console's answers unbuffered so that they reach the log
// as it gives them, once its ports are there.
std::unique_ptr<Spawned> startJalv (const juce::String& client, const juce::StringArray& options, const juce::File& log)
{
    juce::StringArray command{ "stdbuf", "-o0", "jalv", "-n", client, "-x" };
    command.addArray (options);
    command.add (MORVELT_LV2_URI);
    auto jalv = std::make_unique<Spawned> (command, log);
    EXPECT_TRUE (eventually ([&client] { return portExists (client + ":audio_out_1"); })) << jalv->output();
    return jalv;
}

// What jalv's console prints for "controls": "symbol = value" for each control port it shows.
std::map<std::string, float> controlsListed (Spawned& jalv)
{
    const auto before = jalv.output().length();
    const auto listed = [&jalv, before]
    {
        std::map<std::string, float> controls;
        for (const auto& line : juce::StringArray::fromLines (jalv.output().substring (before)))
            if (line.contains (" = "))
                controls[line.fromLastOccurrenceOf ("> ", false, false)
                             .upToFirstOccurrenceOf (" = ", false, false)
                             .toStdString()] = line.fromFirstOccurrenceOf (" = ", false, false).getFloatValue();
        return controls;
    };
    jalv.send ("controls");
    EXPECT_TRUE (eventually ([&] { return listed().size() >= lv2Bundle().parameters().size(); })) << jalv.output();
    return listed();
}

// The controls jalv lists are the eleven parameters' ports, at the given values or their defaults.
void expectControls (const std::map<std::string, float>& listed, const std::map<std::string, float>& given)
{
    std::map<std::string, float> wanted;
    for (const auto& parameter : lv2Bundle().parameters())
        wanted[parameter.symbol] =
            given.count (parameter.symbol) == 1 ? given.at (parameter.symbol) : parameter.defaultValue;

    ASSERT_EQ (listed.size(), wanted.size());
    for (const auto& [symbol, value] : wanted)
    {
        ASSERT_EQ (listed.count (symbol), 1u) << symbol;
        EXPECT_NEAR (listed.at (symbol), value, 1.0e-5f * std::max (1.0f, std::fabs (value))) << symbol;
    }
}

// Three seconds of the metronome and of the client's first output.
std::vector<std::vector<float>> record (const juce::File& folder, const juce::String& client)
{
    const auto file = folder.getChildFile ("recorded.wav");
    file.deleteFile();
    const auto recorded = runProgram (
        { "jack_rec", "-f", file.getFullPathName(), "-d", "3", "-b", "32", metronomePort, client + ":audio_out_1" });
    EXPECT_EQ (recorded.exitCode, 0) << recorded.output;
    return readWav (file);
}

void connectMetronomeTo (const juce::String& client)
{
    for (const auto* input : { ":audio_in_1", ":audio_in_2" })
        ASSERT_EQ (runProgram ({ "jack_connect", metronomePort, client + input }).exitCode, 0);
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

        jalv = startJalv (jalvClient, {}, folder.getChildFile ("jalv.log"));

        jalv->send ("presets");
        ASSERT_TRUE (eventually ([] { return presetsListed().size() == std::size (presets::factoryPresets); }))
            << jalv->output();

        metronome = std::make_unique<Spawned> (juce::StringArray{ "jack_metro", "-n", metronomeClient, "-b", "100",
                                                                  "-f", "220", "-A", "0.5", "-D", "300" },
                                               folder.getChildFile ("metronome.log"));
        ASSERT_TRUE (eventually ([] { return portExists (metronomePort); })) << metronome->output();
        connectMetronomeTo (jalvClient);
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

    // Applies a preset on jalv's console.
    static void apply (const std::string& presetUri)
    {
        const auto prompts = jalv->output().length();
        jalv->send ("preset " + presetUri);
        // jalv applies a preset with its audio paused, and prompts again once it has.
        EXPECT_TRUE (eventually ([prompts] { return jalv->output().substring (prompts).contains ("> "); }))
            << jalv->output();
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

        apply (uri);
        const auto recording = record (folder, jalvClient);
        ASSERT_EQ (recording.size(), 2u);

        const auto withItsPreset = fromFirstNoteAfterSilence (recording, withPreset (uri));
        const auto withPrevious = fromFirstNoteAfterSilence (recording, withPreset (previousUri));
        ASSERT_GT (withItsPreset.input.size(), (size_t)sampleRate) << "no note followed a silence";

        EXPECT_LT (largestDifference (withItsPreset.recorded, withItsPreset.expected), 1.0e-5f);
        EXPECT_GT (largestDifference (withPrevious.recorded, withPrevious.expected), 0.05f);
        previousUri = uri;
    }
}

// A preset applied on jalv's console sets jalv's controls to the preset's values: the preset
// carries them as port values, which jalv applies as it applies any preset.
TEST_F (JalvSession, AppliedPresetSetsTheControlsToItsValues)
{
    const auto* preset = presets::findFactoryPreset ("Bass Warmth");
    ASSERT_NE (preset, nullptr);
    ASSERT_EQ (presetsListed().count (preset->name), 1u);
    apply (presetsListed().at (preset->name));

    std::map<std::string, float> values;
    for (const auto& [id, text] : presets::settingsOf (*preset))
        values[id] = lv2ValueOf (lv2Bundle().parameter (id), text);
    expectControls (controlsListed (*jalv), values);
}

// A jalv given port values on its command line (`jalv -c drive1=20 ...`, with the curve by its
// scale point's value) lists them among its eleven controls, and Morvelt sounds in real time as
// the offline render with the same port values does, and not as with its defaults.
TEST_F (JalvSession, ControlsSetOnTheCommandLineAreListedAndHeard)
{
    const std::map<std::string, float> given{ { "drive1", 20.0f }, { "type1", 3.0f }, { "outputGain", -6.0f } };
    juce::StringArray options;
    for (const auto& [symbol, value] : given)
        options.addArray ({ "-c", juce::String (symbol) + "=" + juce::String (value) });
    const auto controlled = startJalv (controlledClient, options, folder.getChildFile ("jalv-controls.log"));
    expectControls (controlsListed (*controlled), given);

    connectMetronomeTo (controlledClient);
    const auto recording = record (folder, controlledClient);
    ASSERT_EQ (recording.size(), 2u);
    const auto withGiven = fromFirstNoteAfterSilence (recording,
                                                      [&given] (Lv2Instance& instance)
                                                      {
                                                          for (const auto& [symbol, value] : given)
                                                              instance.setValue (symbol, value);
                                                      });
    const auto withDefaults = fromFirstNoteAfterSilence (recording, [] (Lv2Instance&) {});
    ASSERT_GT (withGiven.input.size(), (size_t)sampleRate) << "no note followed a silence";
    EXPECT_LT (largestDifference (withGiven.recorded, withGiven.expected), 1.0e-5f);
    EXPECT_GT (largestDifference (withDefaults.recorded, withDefaults.expected), 0.05f);
}
} // namespace
} // namespace morvelt::test
