// Morvelt in Ardour, Debian's DAW, run headless, once as VST3 and once as LV2: Ardour's own
// discovery of the plug-in, a stereo and a mono track as Ardour's GUI makes them, parameters set
// through Ardour's controls (the LV2 plug-in's are its control ports), presets applied from
// Ardour's preset menu, the session saved, reopened and exported, and in LV2 a port automated.
// Ardour runs against a home, configuration and cache of its own for each format, so a
// user's settings are never touched.

#include "../FactoryPresetCases.h"
#include "../RunProgram.h"
#include "../host/HostFixture.h"
#include "../host/Lv2Fixture.h"
#include "../host/PluginHost.h"
#include "../host/WavFile.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>

namespace morvelt::test
{
namespace
{
constexpr int sampleRate = 48000;
constexpr const char* scanner = MORVELT_ARDOUR_LIBRARIES "/ardour-vst3-scanner";
constexpr const char* exportPreset = "4c0b4f1e-7a52-4d0e-9d2c-6f3e5a1b2c3d";
const std::vector<std::string> curveNames{ "Solid State", "Germanium", "Tube", "Fuzz", "Tube Screamer" };
constexpr Format formats[]{ Format::vst3, Format::lv2 };
// The tracks' tone (MorveltTone.lua), whose samples the tests compute as the sine of TestSignals.h.
constexpr float toneAmplitude = 0.25f;
// The user preset that Ardour saves of the VST3 plug-in's sound and applies back.
constexpr const char* presetSavedInArdour = "Saved In Ardour";

// A part of an export that is measured: a whole number of periods of both tones (440 Hz and
// 300 Hz) and their harmonics. Each export holds both tracks; each track is measured at its own
// tone and harmonics, which the other's never touch.
struct Window
{
    int from, length;
};

// After the test tones' fade-in, to the end of the export.
constexpr Window measured{ sampleRate / 4, sampleRate * 3 / 4 };

// The LV2 run's automation of the stereo track's output gain: 0 dB, then -12 dB from half a second
// on, and the quarter seconds before and after the change that are measured.
constexpr struct
{
    double from, to, atSecond;
    Window before, after;
} outputGainAutomation{ 0.0, -12.0, 0.5, { sampleRate / 4, sampleRate / 4 }, { sampleRate * 3 / 4, sampleRate / 4 } };

struct TrackSpec
{
    std::string name;
    int channels;
    double frequency;
    std::map<std::string, std::string> settings; // parameter title → text, as a user types it
    std::string factoryPreset;                   // what Ardour's preset menu applies, in LV2
};

const TrackSpec tracks[]{
    { "Stereo",
      2,
      440.0,
      { { "Freq 1", "350" },
        { "Q 1", "2.5" },
        { "Type 1", "Germanium" },
        { "Drive 1", "20" },
        { "Mix 1", "0" },
        { "Freq 2", "5000" },
        { "Q 2", "4" },
        { "Type 2", "Fuzz" },
        { "Drive 2", "3" },
        { "Mix 2", "0" },
        { "Out Gain", "-6" },
        { "Bypass", "Off" } },
      "Crunch Rhythm" },
    { "Mono",
      1,
      300.0,
      { { "Freq 1", "1200" },
        { "Q 1", "0.8" },
        { "Type 1", "Tube" },
        { "Drive 1", "30" },
        { "Mix 1", "0" },
        { "Freq 2", "90" },
        { "Q 2", "6" },
        { "Type 2", "Tube Screamer" },
        { "Drive 2", "40" },
        { "Mix 2", "0" },
        { "Out Gain", "-6" },
        { "Bypass", "On" } },
      "Bass Warmth" },
};

// Runs the command through a shell, which tells an exit by a signal from a normal one: the exit
// code is 128 + N when a signal N ended the command, as the shell reports it.
ProgramResult runCommand (const juce::StringArray& command, int timeoutMs)
{
    juce::StringArray shell{ "sh", "-c", "\"$@\"; echo \"EXIT $?\"", "sh" };
    shell.addArray (command);

    const auto result = runProgram (shell, timeoutMs);
    const auto exitLine = juce::String (result.output).trimEnd().fromLastOccurrenceOf ("EXIT ", false, false);
    return { exitLine.containsOnly ("0123456789") ? exitLine.getIntValue() : -1, result.output };
}

// What one run of the session script printed: "PARAM track index label value" lines.
struct Parameter
{
    std::string label;
    double value;
};
using Parameters = std::map<std::string, std::vector<Parameter>>;

Parameters parametersPrinted (const std::string& output)
{
    Parameters parameters;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (!line.startsWith ("PARAM "))
            continue;
        auto words = juce::StringArray::fromTokens (line, " ", "");
        const auto track = words[1].toStdString();
        const auto value = words[words.size() - 1].getDoubleValue();
        words.removeRange (words.size() - 1, 1);
        words.removeRange (0, 3);
        parameters[track].push_back ({ words.joinIntoString (" ").toStdString(), value });
    }
    return parameters;
}

bool coversMeasuredPart (const std::vector<float>& samples, Window window = measured)
{
    return samples.size() >= (size_t)(window.from + window.length);
}

// The level of one frequency in a measured part, in dB (Goertzel).
double toneDb (const std::vector<float>& samples, double frequency, Window window = measured)
{
    if (!coversMeasuredPart (samples, window))
        return std::nan ("");
    const auto w = 2.0 * M_PI * frequency / sampleRate;
    double s1 = 0.0, s2 = 0.0;
    for (int i = window.from; i < window.from + window.length; ++i)
    {
        const auto s0 = samples[(size_t)i] + 2.0 * std::cos (w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const auto power = s1 * s1 + s2 * s2 - 2.0 * std::cos (w) * s1 * s2;
    return 10.0 * std::log10 (power + 1e-30);
}

// The strongest of the 2nd to 5th harmonics, relative to the fundamental.
double harmonicsDb (const std::vector<float>& samples, double frequency)
{
    auto strongest = -400.0;
    for (int harmonic = 2; harmonic <= 5; ++harmonic)
        strongest = std::max (strongest, toneDb (samples, harmonic * frequency));
    return strongest - toneDb (samples, frequency);
}

// A user of our own: home, configuration and cache in the given folder, Ardour's Dummy backend
// shown, a 32-bit float WAV export preset, and the tests' tone among the user's scripts.
void makeFreshUser (const juce::File& root)
{
    for (const auto& [variable, folder] : { std::pair{ "HOME", "home" }, std::pair{ "XDG_CONFIG_HOME", "config" },
                                            std::pair{ "XDG_CACHE_HOME", "cache" } })
    {
        const auto path = root.getChildFile (folder);
        ASSERT_TRUE (path.createDirectory());
        setenv (variable, path.getFullPathName().toRawUTF8(), 1);
    }

    const auto ardourConfig = root.getChildFile ("config/ardour7");
    ASSERT_TRUE (ardourConfig.getChildFile ("export").createDirectory());
    ASSERT_TRUE (ardourConfig.getChildFile ("scripts").createDirectory());
    const auto tone = juce::File (MORVELT_SESSION_SCRIPT).getSiblingFile ("MorveltTone.lua");
    ASSERT_TRUE (tone.copyFileTo (ardourConfig.getChildFile ("scripts/morvelt_tone.lua")));
    ASSERT_TRUE (ardourConfig.getChildFile ("config").replaceWithText (
        R"(<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
)"));
    ASSERT_TRUE (ardourConfig.getChildFile ("export/morvelt-test.preset")
                     .replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id=")" + juce::String (exportPreset) +
                                       R"(" name="Morvelt test">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Field name="timespan" enabled="1"/>
  </ExportFilename>
</ExportPreset>
)"));
}

// The values of a parameter table in the plug-in's own units, by parameter URI.
using Values = std::map<std::string, float>;

// The start of a session script's settings, up to the list of tracks.
juce::String settingsHead (Format format)
{
    return "return { rate = " + juce::String (sampleRate) + ", seconds = 1, preset = \"" + exportPreset +
           "\", format = \"" + nameOf (format) + "\", plugin = \"" +
           (format == Format::vst3 ? "Morvelt" : MORVELT_LV2_URI) + "\"";
}

juce::String toneSettings (const TrackSpec& track)
{
    return "name = \"" + juce::String (track.name) + "\", channels = " + juce::String (track.channels) +
           ", frequency = " + juce::String (track.frequency) + ", amplitude = " + juce::String (toneAmplitude);
}

juce::String luaList (const std::vector<std::string>& texts)
{
    juce::String lua ("{ ");
    for (const auto& text : texts)
        lua << "\"" << text << "\", ";
    return lua + "}";
}

// What the preset step printed for a track: each preset Ardour applied, in order, with the values
// Ardour read after it ("APPLIED track|label", then that track's PARAM lines).
struct AppliedPreset
{
    std::string label;
    std::vector<Parameter> parameters;
};

std::vector<AppliedPreset> presetsApplied (const std::string& output, const std::string& trackName)
{
    std::vector<AppliedPreset> applied;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (line.startsWith ("APPLIED " + trackName + "|"))
            applied.push_back ({ line.fromFirstOccurrenceOf ("|", false, false).toStdString(), {} });
        else if (line.startsWith ("PARAM " + trackName + " ") && !applied.empty())
            applied.back().parameters.push_back (parametersPrinted (line.toStdString()).at (trackName).front());
    }
    return applied;
}

// A factory preset's values as a VST3 host reads them: normalised, by parameter title.
std::map<std::string, double> normalisedValuesOf (const presets::FactoryPreset& preset)
{
    Instance instance (bundle());
    std::map<std::string, double> values;
    for (const auto& [id, text] : presets::settingsOf (preset))
    {
        const auto hostId = parameterIdOf (id);
        for (const auto& info : instance.parameters())
            if (info.id == hostId)
                values[toUtf8 (info.title)] = instance.valueFromText (hostId, text);
    }
    return values;
}

const presets::FactoryPreset& lastFactoryPreset()
{
    return *std::prev (std::end (presets::factoryPresets));
}

// Ardour applied the presets of the given labels on the track, in that order, and read each one's
// eleven values after applying it. The preset saved in Ardour holds the last factory preset's.
void expectPresetsAppliedWithTheirValues (const std::string& output, const std::string& trackName,
                                          const std::vector<std::string>& labels)
{
    const auto applied = presetsApplied (output, trackName);
    std::vector<std::string> appliedLabels;
    for (const auto& preset : applied)
        appliedLabels.push_back (preset.label);
    ASSERT_EQ (appliedLabels, labels) << output;

    for (const auto& preset : applied)
    {
        SCOPED_TRACE (trackName + ", " + preset.label);
        const auto& factory =
            preset.label == presetSavedInArdour ? lastFactoryPreset() : *presets::findFactoryPreset (preset.label);
        const auto wanted = normalisedValuesOf (factory);
        ASSERT_EQ (wanted.size(), 11u);
        for (const auto& [title, value] : wanted)
        {
            const auto read =
                std::find_if (preset.parameters.begin(), preset.parameters.end(),
                              [&title = title] (const auto& parameter) { return parameter.label == title; });
            ASSERT_NE (read, preset.parameters.end()) << title;
            EXPECT_NEAR (read->value, value, 1e-4) << title;
        }
    }
}

// One run of Ardour through every step, for one format, in a home of its own.
struct ArdourRun
{
    juce::File root;
    ProgramResult scan;
    std::map<std::string, ProgramResult> steps;
    std::map<std::string, std::map<std::string, Values>> heldByPlugin; // step → track → values
};

class ArdourSessionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE (ardourIsInstalled()) << "Ardour 7 is not installed: the test command installs it with apt-get";
        for (const auto format : formats)
            runs[format] = runSession (format);
    }

    static void TearDownTestSuite()
    {
        for (auto& [format, run] : runs)
            run.root.deleteRecursively();
    }

    static bool ardourIsInstalled()
    {
        return juce::File (MORVELT_ARDOUR_LUA).existsAsFile() && juce::File (scanner).existsAsFile();
    }

    static ArdourRun runSession (Format format)
    {
        ArdourRun run;
        run.root = juce::File::createTempFile ("morvelt-ardour-" + juce::String (nameOf (format)).toLowerCase());
        run.root.createDirectory();
        prepareFreshUser (run.root, format);

        if (format == Format::vst3)
            run.scan = runCommand ({ "env", "LD_LIBRARY_PATH=" MORVELT_ARDOUR_LIBRARIES, scanner, "-f",
                                     installedBundle (run.root, format).getFullPathName() },
                                   60000);

        writeSettings (run.root, format);
        std::vector<std::pair<const char*, const char*>> steps{ { "create", "dry" },
                                                                { "insert", "default" },
                                                                { "set", "saved" },
                                                                { "reopen", "reopened" },
                                                                { "preset", "preset" } };
        if (format == Format::lv2)
            steps.emplace_back ("automate", "automated");
        for (const auto& [step, label] : steps)
        {
            run.steps[step] = runStep (run.root, step, label);
            if (format == Format::lv2)
                for (const auto& track : tracks)
                    if (const auto values = valuesHeldByPlugin (run.root, track.name))
                        run.heldByPlugin[step][track.name] = *values;
        }
        return run;
    }

    // A user of our own with Morvelt installed in ~/.vst3 or ~/.lv2, as the README says.
    static void prepareFreshUser (const juce::File& root, Format format)
    {
        makeFreshUser (root);

        const juce::File built (builtBundle (format));
        const auto installed = installedBundle (root, format);
        ASSERT_TRUE (installed.getParentDirectory().createDirectory());
        ASSERT_TRUE (built.copyDirectoryTo (installed));

        // The VST3 presets where the INSTALL text puts them for one user.
        if (format == Format::vst3)
        {
            ASSERT_TRUE (testedVst3Presets().copyDirectoryTo (root.getChildFile ("home/.vst3/presets")));
        }

        if (format == Format::vst3)
        {
            // Ardour keeps a scanned plug-in only while its module is older than the scan's cache,
            // to the second; a bundle copied in the second of the scan would count as changed and
            // be left out. Date the copy back a minute, as if installed before.
            const auto module = installed.getChildFile ("Contents/x86_64-linux/Morvelt.so");
            ASSERT_TRUE (
                module.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1)));
        }
    }

    static juce::File installedBundle (const juce::File& root, Format format)
    {
        return root.getChildFile (format == Format::vst3 ? "home/.vst3/Morvelt.vst3" : "home/.lv2/Morvelt.lv2");
    }

    // What Ardour is to set. VST3: every parameter normalised through the plug-in's own text
    // conversion, in Ardour's order. LV2: every control port by its label in the plug-in's own
    // units, a curve as the value of the scale point of that name, and the bypass as the
    // lv2:enabled port. The preset step applies, in VST3, every factory preset in turn and one
    // that Ardour saves of the last, and exports the stereo track alone; in LV2, each track's
    // factory preset. The LV2 run then automates the stereo track's output gain.
    static void writeSettings (const juce::File& root, Format format)
    {
        juce::String lua (settingsHead (format));
        if (format == Format::vst3)
            lua << ", savedPreset = \"" << presetSavedInArdour << "\", soloForPresetExport = \"" << tracks[0].name
                << "\"";
        else
            lua << ", automation = { track = \"" << tracks[0].name
                << "\", label = \"Out Gain\", from = " << outputGainAutomation.from
                << ", to = " << outputGainAutomation.to << ", at = " << outputGainAutomation.atSecond << " }";
        lua << ", tracks = {\n";
        for (const auto& track : tracks)
        {
            lua << "  { " << toneSettings (track) << ", ";
            lua << (format == Format::vst3 ? vst3Values (track) : lv2PortValues (track));
            lua << ", presets = "
                << luaList (format == Format::vst3 ? presetNames() : std::vector{ track.factoryPreset }) << " },\n";
        }
        lua << "} }\n";
        ASSERT_TRUE (root.getChildFile ("settings.lua").replaceWithText (lua));
    }

    static juce::String vst3Values (const TrackSpec& track)
    {
        Instance instance (bundle());
        juce::String lua ("values = {");
        for (const auto& info : instance.parameters())
            lua << juce::String (instance.valueFromText (info.id, track.settings.at (toUtf8 (info.title))), 9) << ", ";
        return lua + "}";
    }

    static juce::String lv2PortValues (const TrackSpec& track)
    {
        juce::String lua ("ports = { ");
        for (const auto& parameter : lv2Bundle().parameters())
            lua << "[\"" << parameter.label << "\"] = " << juce::String (valueToSend (parameter, track), 9) << ", ";
        return lua + "}, enabled = " + (track.settings.at ("Bypass") == "On" ? "0" : "1");
    }

    static float valueToSend (const Lv2Parameter& parameter, const TrackSpec& track)
    {
        const auto& text = track.settings.at (parameter.label);
        for (const auto& [label, value] : parameter.scalePoints)
            if (label == text)
                return value;
        return std::stof (text);
    }

    // The values Ardour's controls of the LV2 ports should read, by label: each parameter's as
    // valued, and Enabled as the track's bypass leaves it.
    template <typename ValueOf>
    static std::map<std::string, double> lv2Controls (const TrackSpec& track, ValueOf valueOf)
    {
        std::map<std::string, double> controls{ { "Enabled", track.settings.at ("Bypass") == "On" ? 0.0 : 1.0 } };
        for (const auto& parameter : lv2Bundle().parameters())
            controls[parameter.label] = valueOf (parameter);
        return controls;
    }

    // What the plug-in holds after Ardour set the given values (parameter title → text): a curve
    // by its index in the plug-in's own list of names, a number as the plug-in snaps it.
    static Values expectedValues (const std::map<std::string, std::string>& settings)
    {
        Lv2Instance instance (lv2Bundle(), sampleRate, 512);
        Values expected;
        for (const auto& parameter : lv2Bundle().parameters())
        {
            const auto& text = settings.at (parameter.label);
            const auto curve = std::find (curveNames.begin(), curveNames.end(), text);
            if (curve != curveNames.end())
                expected[parameter.symbol] = (float)(curve - curveNames.begin());
            else
                instance.setValue (parameter.symbol, std::stof (text));
        }
        instance.runEmptyBlock();
        for (const auto& [symbol, value] : instance.heldValues())
            if (expected.count (symbol) == 0)
                expected[symbol] = value;
        return expected;
    }

    static Values defaultValues()
    {
        Values defaults;
        for (const auto& parameter : lv2Bundle().parameters())
            defaults[parameter.symbol] = parameter.defaultValue;
        return defaults;
    }

    // The state Ardour saved for the track's LV2 Morvelt, handed to a fresh instance, which says
    // what it holds: what the plug-in held in Ardour when Ardour saved the session.
    static std::optional<Values> valuesHeldByPlugin (const juce::File& root, const std::string& trackName)
    {
        const auto session = root.getChildFile ("session");
        const auto document = juce::parseXML (session.getChildFile ("morvelt.ardour"));
        if (document == nullptr)
            return std::nullopt;

        for (const auto* route : document->getChildByName ("Routes")->getChildIterator())
        {
            if (route->getStringAttribute ("name") != juce::String (trackName))
                continue;
            for (const auto* processor : route->getChildWithTagNameIterator ("Processor"))
            {
                const auto* lv2 = processor->getChildByName ("lv2");
                if (processor->getStringAttribute ("type") != "lv2" || lv2 == nullptr)
                    continue;
                const auto state = session.getChildFile ("plugins")
                                       .getChildFile (processor->getStringAttribute ("id"))
                                       .getChildFile (lv2->getStringAttribute ("state-dir"))
                                       .getChildFile ("state.ttl");
                Lv2Instance instance (lv2Bundle(), sampleRate, 512);
                if (!instance.restoreStateFile (state.getFullPathName().toStdString()))
                    return std::nullopt;
                return instance.heldValues();
            }
        }
        return std::nullopt;
    }

    // Ardour 7.3's script runner crashes by itself now and then when a script exports: about
    // one run in five corrupts its heap, with empty tracks and no plug-in at all. A step that a
    // signal ends runs again, from the session as the step before left it; any other failure
    // stands at once.
    static ProgramResult runStep (const juce::File& root, const char* step, const char* exportLabel)
    {
        const auto session = root.getChildFile ("session");
        const auto before = root.getChildFile ("session-before-" + juce::String (step));
        if (session.isDirectory() && !session.copyDirectoryTo (before))
            return { -1, "could not keep the session before the step" };

        ProgramResult result;
        for (int attempt = 0; attempt < 6; ++attempt)
        {
            root.getChildFile ("export").getChildFile (juce::String (exportLabel) + ".wav").deleteFile();
            result = runSessionScript (root, step);
            if (result.exitCode <= 128)
                break;
            std::cout << "Ardour crashed in step " << step << " (exit " << result.exitCode << "), running it again\n";
            session.deleteRecursively();
            if (before.isDirectory())
                before.copyDirectoryTo (session);
        }
        return result;
    }

    static ProgramResult runSessionScript (const juce::File& root, const char* step)
    {
        return runCommand (
            { MORVELT_ARDOUR_LUA, MORVELT_SESSION_SCRIPT, step, root.getChildFile ("session").getFullPathName(),
              root.getChildFile ("export").getFullPathName(), root.getChildFile ("settings.lua").getFullPathName() },
            180000);
    }

    static std::vector<float> exported (const ArdourRun& run, const std::string& label)
    {
        const auto channels = readWav (run.root.getChildFile ("export").getChildFile (label + ".wav"));
        return channels.empty() ? std::vector<float>{} : channels.front();
    }

    static inline std::map<Format, ArdourRun> runs;
};

TEST_F (ArdourSessionTest, ScannerFindsTheVst3BundleWithItsIdentity)
{
    const auto& run = runs[Format::vst3];
    ASSERT_EQ (run.scan.exitCode, 0) << run.scan.output;
    const auto caches =
        run.root.getChildFile ("cache/ardour7/vst").findChildFiles (juce::File::findFiles, false, "*.v3i");
    ASSERT_EQ (caches.size(), 1);
    const auto cache = juce::parseXML (caches[0]);
    ASSERT_NE (cache, nullptr);
    const auto* info = cache->getChildByName ("VST3Info");
    ASSERT_NE (info, nullptr);
    EXPECT_EQ (info->getStringAttribute ("name"), "Morvelt");
    EXPECT_EQ (info->getStringAttribute ("vendor"), "Drossmere");
    EXPECT_EQ (info->getStringAttribute ("category"), "Fx");
    EXPECT_EQ (info->getStringAttribute ("version"), MORVELT_VERSION);
    EXPECT_EQ (info->getIntAttribute ("n_inputs"), 2);
    EXPECT_EQ (info->getIntAttribute ("n_outputs"), 2);
    EXPECT_EQ (info->getIntAttribute ("n_midi_inputs"), 0);
}

// Ardour finds the LV2 bundle in ~/.lv2 by itself and lists it under its URI, stereo in and out.
TEST_F (ArdourSessionTest, ArdourListsTheLv2BundleUnderItsUri)
{
    const juce::String output (runs[Format::lv2].steps["create"].output);
    EXPECT_TRUE (output.contains ("LISTED 2|Morvelt|Drossmere|" MORVELT_LV2_URI "|2|2\n")) << output;
}

TEST_F (ArdourSessionTest, EveryStepRunsToItsEnd)
{
    for (const auto format : formats)
    {
        for (const auto& [step, result] : runs[format].steps)
        {
            SCOPED_TRACE (std::string (nameOf (format)) + " " + step);
            EXPECT_EQ (result.exitCode, 0) << result.output;
            EXPECT_TRUE (juce::String (result.output).contains ("\nDONE")) << result.output;
        }
    }
}

// The mono track is strict I/O: Ardour runs the plug-in with one input and one output, and for
// LV2, whose plug-in declares stereo ports only, connects the one input it has.
TEST_F (ArdourSessionTest, TracksRunMorveltOnTheirOwnChannelCount)
{
    for (const auto format : formats)
    {
        SCOPED_TRACE (nameOf (format));
        const juce::String output (runs[format].steps["insert"].output);
        EXPECT_TRUE (output.contains ("STREAMS Stereo 2 2")) << output;
        EXPECT_TRUE (output.contains ("STREAMS Mono 1 1")) << output;
    }
}

// With its default settings Morvelt drives a sine into its curves: harmonics appear, on the mono
// track as on the stereo one (the mono track would be silent if the plug-in refused its buffers).
TEST_F (ArdourSessionTest, DefaultSettingsAddHarmonicsOnBothTracks)
{
    for (const auto format : formats)
    {
        const auto dry = exported (runs[format], "dry");
        const auto processed = exported (runs[format], "default");
        ASSERT_TRUE (coversMeasuredPart (dry)) << nameOf (format);
        ASSERT_TRUE (coversMeasuredPart (processed)) << nameOf (format);

        for (const auto& track : tracks)
        {
            SCOPED_TRACE (std::string (nameOf (format)) + " " + track.name);
            EXPECT_GT (toneDb (processed, track.frequency), toneDb (dry, track.frequency) - 20.0);
            EXPECT_LT (harmonicsDb (dry, track.frequency), -80.0);
            EXPECT_GT (harmonicsDb (processed, track.frequency), -40.0);
        }
    }
}

// Both mixes at 0 and the output gain at -6 dB: the track's tone drops by exactly 6.0 dB, unless
// the plug-in is bypassed (the mono track), before saving and after reopening alike.
TEST_F (ArdourSessionTest, SettingsFromTheHostShapeTheLevelBeforeAndAfterReopening)
{
    for (const auto format : formats)
    {
        const auto dry = exported (runs[format], "dry");
        const auto saved = exported (runs[format], "saved");
        const auto reopened = exported (runs[format], "reopened");

        for (const auto& track : tracks)
        {
            SCOPED_TRACE (std::string (nameOf (format)) + " " + track.name);
            const auto expectedChange = track.settings.at ("Bypass") == "On" ? 0.0 : -6.0;
            const auto dryLevel = toneDb (dry, track.frequency);
            EXPECT_NEAR (toneDb (saved, track.frequency) - dryLevel, expectedChange, 0.01);
            EXPECT_NEAR (toneDb (reopened, track.frequency) - dryLevel, expectedChange, 0.01);
        }
    }
}

TEST_F (ArdourSessionTest, ReopenedVst3SessionHasEveryParameterAsSaved)
{
    auto& run = runs[Format::vst3];
    const auto before = parametersPrinted (run.steps["set"].output);
    const auto after = parametersPrinted (run.steps["reopen"].output);
    Instance instance (bundle());
    const auto infos = instance.parameters();

    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.name);
        ASSERT_EQ (before.count (track.name), 1u) << run.steps["set"].output;
        ASSERT_EQ (after.count (track.name), 1u) << run.steps["reopen"].output;
        ASSERT_EQ (before.at (track.name).size(), infos.size());
        ASSERT_EQ (after.at (track.name).size(), infos.size());

        for (size_t i = 0; i < infos.size(); ++i)
        {
            const auto title = toUtf8 (infos[i].title);
            SCOPED_TRACE (title);
            const auto wanted = instance.valueFromText (infos[i].id, track.settings.at (title));
            EXPECT_EQ (before.at (track.name)[i].label, title);
            EXPECT_NEAR (before.at (track.name)[i].value, wanted, 1e-6);
            EXPECT_NEAR (after.at (track.name)[i].value, wanted, 1e-6);
        }
    }
}

// What the LV2 plug-in held in Ardour, read back from the state Ardour saved after each step:
// the defaults after inserting it, and what Ardour set (each curve chosen by its name) after
// setting and after reopening the session.
TEST_F (ArdourSessionTest, Lv2PluginHoldsWhatArdourSetAfterInsertSaveAndReopen)
{
    const auto& held = runs[Format::lv2].heldByPlugin;

    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.name);
        const auto expected = expectedValues (track.settings);
        for (const auto& [step, wanted] :
             { std::pair{ "insert", defaultValues() }, std::pair{ "set", expected }, std::pair{ "reopen", expected } })
        {
            SCOPED_TRACE (step);
            ASSERT_EQ (held.count (step), 1u);
            ASSERT_EQ (held.at (step).count (track.name), 1u);
            const auto& values = held.at (step).at (track.name);
            ASSERT_EQ (values.size(), wanted.size());
            for (const auto& [uri, value] : wanted)
                EXPECT_NEAR (values.at (uri), value, 1e-5f) << uri;
        }
    }
}

// Ardour read each of its controls of the LV2 ports at the value wanted.
void expectControlsRead (const std::vector<Parameter>& read, const std::map<std::string, double>& wanted)
{
    std::map<std::string, double> values;
    for (const auto& parameter : read)
        values[parameter.label] = parameter.value;
    for (const auto& [label, value] : wanted)
    {
        ASSERT_EQ (values.count (label), 1u) << label;
        EXPECT_NEAR (values.at (label), value, 1e-6 * std::max (1.0, std::abs (value))) << label;
    }
}

// Ardour's own controls of the LV2 ports (its generic controls, automation lanes and Lua) read
// the defaults after inserting Morvelt, and what Ardour set after setting and after reopening the
// session: the output gain at -6 dB, each curve at its scale point's value, not 0.
TEST_F (ArdourSessionTest, Lv2ControlsReadTheDefaultsThenWhatArdourSetAcrossReopening)
{
    const auto& steps = runs[Format::lv2].steps;
    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.name);
        auto defaults = lv2Controls (track, [] (const Lv2Parameter& parameter) { return parameter.defaultValue; });
        defaults["Enabled"] = 1.0;
        const auto set =
            lv2Controls (track, [&track] (const Lv2Parameter& parameter) { return valueToSend (parameter, track); });
        for (const auto& [step, wanted] :
             { std::pair{ "insert", defaults }, std::pair{ "set", set }, std::pair{ "reopen", set } })
        {
            SCOPED_TRACE (step);
            const auto read = parametersPrinted (steps.at (step).output);
            ASSERT_EQ (read.count (track.name), 1u) << steps.at (step).output;
            expectControlsRead (read.at (track.name), wanted);
        }
    }
}

// Automation drawn on the stereo track's LV2 output gain and played: its tone is as loud as with
// the gain at 0 dB until the automated second, and 12 dB softer after it; the mono track's tone,
// not automated, stays as it was.
TEST_F (ArdourSessionTest, AutomationOfAnLv2PortIsHeard)
{
    const auto& run = runs[Format::lv2];
    const auto& [from, to, atSecond, before, after] = outputGainAutomation;
    EXPECT_TRUE (
        juce::String (run.steps.at ("automate").output).contains ("AUTOMATED " + tracks[0].name + "|Out Gain|"))
        << run.steps.at ("automate").output;

    const auto automated = exported (run, "automated");
    const auto preset = exported (run, "preset");
    ASSERT_TRUE (coversMeasuredPart (automated, after));
    ASSERT_TRUE (coversMeasuredPart (preset, before));

    const auto& stereo = tracks[0];
    const auto presetGain = std::stod (presets::findFactoryPreset (stereo.factoryPreset)->outputGain);
    EXPECT_NEAR (toneDb (automated, stereo.frequency, before) - toneDb (preset, stereo.frequency, before),
                 from - presetGain, 0.01);
    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.name);
        EXPECT_NEAR (toneDb (automated, track.frequency, after) - toneDb (automated, track.frequency, before),
                     &track == &stereo ? to - from : 0.0, 0.01);
    }
}

// The labels of the presets that Ardour's preset menu lists for a track's Morvelt.
std::vector<std::string> presetsListed (const std::string& output, const std::string& trackName)
{
    std::vector<std::string> labels;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("PRESET " + trackName + "|"))
            labels.push_back (
                line.fromFirstOccurrenceOf ("|", false, false).upToFirstOccurrenceOf ("|", false, false).toStdString());
    std::sort (labels.begin(), labels.end());
    return labels;
}

// Ardour's preset menu lists every factory preset by its name, in either format (VST3: the files
// in ~/.vst3/presets; LV2: those inside the bundle). Applying an LV2 preset sets the plug-in's
// values to the preset's, as the state Ardour then saves shows, and Ardour's controls of the ports
// to the preset's values.
TEST_F (ArdourSessionTest, PresetsAreListedByNameAndLv2OnesApplyTheirValues)
{
    auto names = presetNames();
    std::sort (names.begin(), names.end());

    for (const auto format : formats)
        for (const auto& track : tracks)
            EXPECT_EQ (presetsListed (runs[format].steps.at ("preset").output, track.name), names)
                << nameOf (format) << " " << track.name << "\n"
                << runs[format].steps.at ("preset").output;

    const auto& held = runs[Format::lv2].heldByPlugin;
    for (const auto& track : tracks)
    {
        SCOPED_TRACE (track.name);
        std::map<std::string, std::string> settings;
        for (const auto& [id, text] : presets::settingsOf (*presets::findFactoryPreset (track.factoryPreset)))
            settings[lv2Bundle().parameter (id).label] = text;
        const auto wanted = expectedValues (settings);

        ASSERT_EQ (held.count ("preset"), 1u);
        ASSERT_EQ (held.at ("preset").count (track.name), 1u);
        const auto& values = held.at ("preset").at (track.name);
        ASSERT_EQ (values.size(), wanted.size());
        for (const auto& [uri, value] : wanted)
            EXPECT_NEAR (values.at (uri), value, 1e-5f) << uri;

        const auto applied = presetsApplied (runs[Format::lv2].steps.at ("preset").output, track.name);
        ASSERT_EQ (applied.size(), 1u);
        expectControlsRead (applied.front().parameters,
                            lv2Controls (track, [&settings] (const Lv2Parameter& parameter)
                                         { return lv2ValueOf (parameter, settings.at (parameter.label)); }));
    }
}
// Ardour applies every VST3 factory preset from ~/.vst3/presets in turn, and one it saved itself,
// on both tracks: each application returns (with a plug-in that calls Ardour 7.3 back from inside
// it, the first one froze Ardour for good), Ardour then reads the preset's values, and its export
// after the last one is the offline render of that preset, sample for sample.
TEST_F (ArdourSessionTest, Vst3PresetsApplyTheirValuesAndTheirSound)
{
    const auto& step = runs[Format::vst3].steps.at ("preset");
    auto labels = presetNames();
    labels.insert (labels.end(), { labels.front(), presetSavedInArdour });
    for (const auto& track : tracks)
        expectPresetsAppliedWithTheirValues (step.output, track.name, labels);

    const auto& stereo = tracks[0];
    const auto tone = sine ((size_t)sampleRate, stereo.frequency, sampleRate, toneAmplitude);
    Track offline (stereo.channels, sampleRate);
    offline.instance.loadPreset (bytesOf (vst3PresetFileOf (lastFactoryPreset())));
    const auto rendered = offline.run ({ tone, tone });

    const auto exportedChannels = readWav (runs[Format::vst3].root.getChildFile ("export/preset.wav"));
    ASSERT_EQ (exportedChannels.size(), rendered.size()) << step.output;
    for (size_t channel = 0; channel < rendered.size(); ++channel)
    {
        ASSERT_EQ (exportedChannels[channel].size(), rendered[channel].size());
        const auto difference =
            std::mismatch (rendered[channel].begin(), rendered[channel].end(), exportedChannels[channel].begin());
        EXPECT_EQ (difference.first, rendered[channel].end())
            << "channel " << channel << " differs first at sample " << (difference.first - rendered[channel].begin())
            << ": " << *difference.first << " rendered, " << *difference.second << " exported";
    }
}
} // namespace
//==============================================================================
// The Debian package's bundles and presets where the package puts them, /usr/lib/vst3,
// /usr/lib/lv2 and /usr/share/vst3/presets, seen through a private view of /usr: an overlay in a
// mount namespace of the test's own, so that the system itself is never touched. Ardour's VST3
// scanner runs on the bundle there as Ardour's own rescan runs it on every bundle of those folders.
class ArdourWithThePackage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (root.createDirectory());
        makeFreshUser (root);
        const auto scan = withThePackageInstalled (
            { "env", "LD_LIBRARY_PATH=" MORVELT_ARDOUR_LIBRARIES, scanner, "-f", "/usr/lib/vst3/Morvelt.vst3" });
        ASSERT_EQ (scan.exitCode, 0) << scan.output;
    }

    void TearDown() override { root.deleteRecursively(); }

    static ProgramResult withThePackageInstalled (const juce::StringArray& command)
    {
        juce::StringArray wrapped{ "unshare",
                                   "--mount",
                                   "sh",
                                   "-c",
                                   "mount -t overlay overlay -o lowerdir=\"$0\"/usr:/usr /usr && exec \"$@\"",
                                   MORVELT_UNPACKED_DEB };
        wrapped.addArray (command);
        return runCommand (wrapped, 120000);
    }

    ProgramResult runStep (const char* step, const juce::String& settings)
    {
        const auto settingsFile = root.getChildFile ("settings.lua");
        if (!settingsFile.replaceWithText (settings))
            return { -1, "could not write the settings" };
        return withThePackageInstalled (
            { MORVELT_ARDOUR_LUA, MORVELT_SESSION_SCRIPT, step, root.getChildFile ("session").getFullPathName(),
              root.getChildFile ("export").getFullPathName(), settingsFile.getFullPathName() });
    }

    const juce::TemporaryFile rootName;
    const juce::File root = rootName.getFile();
};

// Ardour finds Morvelt in both formats in its default folders, with no search path of ours.
TEST_F (ArdourWithThePackage, ListsMorveltFromTheSystemFolders)
{
    const auto listed = runStep ("list", settingsHead (Format::vst3) + ", tracks = {} }\n");
    const juce::String output (listed.output);
    EXPECT_TRUE (output.contains ("LISTED 7|Morvelt|Drossmere|ABCDEF019182FAEB4472736D4D727674|2|2\n")) << output;
    EXPECT_TRUE (output.contains ("LISTED 2|Morvelt|Drossmere|" MORVELT_LV2_URI "|2|2\n")) << output;
}

// Ardour finds the packaged factory presets through its own preset search path and applies each
// of them in turn, reading the preset's values after each.
TEST_F (ArdourWithThePackage, AppliesEveryFactoryPresetFromTheSystemFolder)
{
    const auto& stereo = tracks[0];
    const auto settings = settingsHead (Format::vst3) + ", tracks = { { " + toneSettings (stereo) +
                          ", presets = " + luaList (presetNames()) + " } } }\n";
    for (const auto* step : { "create", "insert" })
    {
        const auto result = runStep (step, settings);
        ASSERT_EQ (result.exitCode, 0) << step << "\n" << result.output;
    }
    const auto presetStep = runStep ("preset", settings);
    EXPECT_EQ (presetStep.exitCode, 0) << presetStep.output;
    expectPresetsAppliedWithTheirValues (presetStep.output, stereo.name, presetNames());
}
} // namespace morvelt::test
