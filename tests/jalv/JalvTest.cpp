// Morvelt in jalv, Debian's reference LV2 host, running in real time on a JACK server that the
// test starts for itself (the dummy driver, synchronous, so that every period is processed whole
// on a loaded machine). jalv's console lists the factory presets and applies one; a metronome of
// JACK's example clients plays through Morvelt's JACK ports, and jack_rec records what goes in and
// what comes out, which the test compares with the same input rendered offline with the preset.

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
} // namespace
} // namespace morvelt::test
