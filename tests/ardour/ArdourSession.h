#pragma once

// Morvelt in Ardour, Debian's DAW, run headless, once as VST3 and once as LV2: the tracks the
// tests make, the settings they hand the session script (MorveltSession.lua), and the one run of
// every step per format that the session tests share. Ardour runs against a home, configuration
// and cache of its own for each format, so a user's settings are never touched.

#include "../FactoryPresetCases.h"
#include "../RunProgram.h"
#include "../host/HostFixture.h"
#include "../host/Lv2Fixture.h"
#include "../host/PluginHost.h"
#include "../host/WavFile.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morvelt::test
{
constexpr int sampleRate = 48000;
constexpr const char* scanner = MORVELT_ARDOUR_LIBRARIES "/ardour-vst3-scanner";
constexpr const char* exportPreset = "4c0b4f1e-7a52-4d0e-9d2c-6f3e5a1b2c3d";
inline const std::vector<std::string> curveNames{ "Solid State", "Germanium", "Tube", "Fuzz", "Tube Screamer" };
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
struct GainAutomation
{
    double from, to, atSecond;
    Window before, after;
};

constexpr GainAutomation outputGainAutomation{
    0.0, -12.0, 0.5, { sampleRate / 4, sampleRate / 4 }, { sampleRate * 3 / 4, sampleRate / 4 }
};

struct TrackSpec
{
    std::string name;
    int channels;
    double frequency;
    std::map<std::string, std::string> settings; // parameter title → text, as a user types it
    std::string factoryPreset;                   // what Ardour's preset menu applies, in LV2
};

inline const TrackSpec tracks[]{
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
ProgramResult runCommand (const juce::StringArray& command, int timeoutMs);

// A user of our own: home, configuration and cache in the given folder, Ardour's Dummy backend
// shown, a 32-bit float WAV export preset, and the tests' tone among the user's scripts.
void makeFreshUser (const juce::File& root);

// The start of a session script's settings, up to the list of tracks.
juce::String settingsHead (Format format);
juce::String toneSettings (const TrackSpec& track);
juce::String luaList (const std::vector<std::string>& texts);

// The values of a parameter table in the plug-in's own units, by parameter URI.
using Values = std::map<std::string, float>;

// One run of Ardour through every step, for one format, in a home of its own.
struct ArdourRun
{
    juce::File root;
    ProgramResult scan;
    std::map<std::string, ProgramResult> steps;
    std::map<std::string, std::map<std::string, Values>> heldByPlugin; // step → track → values
};

// Runs every step once per format before the first test; the tests read what the runs left.
class ArdourSessionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static bool ardourIsInstalled();
    static ArdourRun runSession (Format format);

    // A user of our own with Morvelt installed in ~/.vst3 or ~/.lv2, as the README says.
    static void prepareFreshUser (const juce::File& root, Format format);
    static juce::File installedBundle (const juce::File& root, Format format);

    // What Ardour is to set. VST3: every parameter normalised through the plug-in's own text
    // conversion, in Ardour's order. LV2: every control port by its label in the plug-in's own
    // units, a curve as the value of the scale point of that name, and the bypass as the
    // lv2:enabled port. The preset step applies, in VST3, every factory preset in turn and one
    // that Ardour saves of the last, and exports the stereo track alone; in LV2, each track's
    // factory preset. The LV2 run then automates the stereo track's output gain.
    static void writeSettings (const juce::File& root, Format format);
    static juce::String vst3Values (const TrackSpec& track);
    static juce::String lv2PortValues (const TrackSpec& track);
    static float valueToSend (const Lv2Parameter& parameter, const TrackSpec& track);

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
    static Values expectedValues (const std::map<std::string, std::string>& settings);
    static Values defaultValues();

    // The state Ardour saved for the track's LV2 Morvelt, handed to a fresh instance, which says
    // what it holds: what the plug-in held in Ardour when Ardour saved the session.
    static std::optional<Values> valuesHeldByPlugin (const juce::File& root, const std::string& trackName);

    // Ardour 7.3's script runner crashes by itself now and then when a script exports: about
    // one run in five corrupts its heap, with empty tracks and no plug-in at all. A step that a
    // signal ends runs again, from the session as the step before left it; any other failure
    // stands at once.
    static ProgramResult runStep (const juce::File& root, const char* step, const char* exportLabel);
    static ProgramResult runSessionScript (const juce::File& root, const char* step);

    static std::vector<float> exported (const ArdourRun& run, const std::string& label);

    static inline std::map<Format, ArdourRun> runs;
};
} // namespace morvelt::test
