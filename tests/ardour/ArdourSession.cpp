/*
 * Runs Ardour on Morvelt in each plug-in format and keeps what every step left behind for the
 * tests to examine. A throwaway folder becomes the user's home, the built bundle is installed
 * there, and one Lua settings file serves all steps. The steps run in a fixed order on one saved
 * session, the later ones building on the earlier. A crash is told from an ordinary failure by its
 * exit code; the session is then restored and the step tried again.
 */
#include "ArdourSession.h"

#include <cstdlib>
#include <iostream>

namespace morvelt::test
{
ProgramResult runCommand (const juce::StringArray& command, int timeoutMs)
{
    // The word after the script becomes $0, so "$@" holds the whole command, its words unsplit.
    // The shell reports a program killed by a signal as 128 plus the signal's number, 139 for a
    // segmentation fault, and runStep tells crashes by that.
    juce::StringArray shell{ "sh", "-c", "\"$@\"; echo \"EXIT $?\"", "sh" };
    shell.addArray (command);

    const auto result = runProgram (shell, timeoutMs);
    // The last EXIT counts, since the command may print the word itself. After a timeout the
    // output ends in other text, not digits, which gives -1.
    const auto exitLine = juce::String (result.output).trimEnd().fromLastOccurrenceOf ("EXIT ", false, false);
    return { exitLine.containsOnly ("0123456789") ? exitLine.getIntValue() : -1, result.output };
}

void makeFreshUser (const juce::File& root)
{
    for (const auto& [variable, folder] : { std::pair{ "HOME", "home" }, std::pair{ "XDG_CONFIG_HOME", "config" },
                                            std::pair{ "XDG_CACHE_HOME", "cache" } })
    {
        const auto path = root.getChildFile (folder);
        ASSERT_TRUE (path.createDirectory());
        // Changes the test process's own environment, which the programs it starts inherit. A
        // second call points them to the new root, so one format's steps must be finished before
        // the next user is made.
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
    // The id is the same constant that settingsHead hands to the script, which is how the two
    // meet.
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

// Leaves the Lua table open: the caller appends its own fields, each after a comma, and the
// closing brace. VST3 goes by the plug-in's name, LV2 by its URI.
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
    // Lua accepts the comma after the last item. The texts go in unescaped, so they must hold no
    // quotes or backslashes.
    for (const auto& text : texts)
        lua << "\"" << text << "\", ";
    return lua + "}";
}

//==============================================================================
void ArdourSessionTest::SetUpTestSuite()
{
    ASSERT_TRUE (ardourIsInstalled()) << "Ardour 7 is not installed: the test command installs it with apt-get";
    for (const auto format : formats)
        runs[format] = runSession (format);
}

void ArdourSessionTest::TearDownTestSuite()
{
    for (auto& [format, run] : runs)
        run.root.deleteRecursively();
}

bool ArdourSessionTest::ardourIsInstalled()
{
    return juce::File (MORVELT_ARDOUR_LUA).existsAsFile() && juce::File (scanner).existsAsFile();
}

ArdourRun ArdourSessionTest::runSession (Format format)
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
    // Each pair is a step and the name of its export. Automation comes last, after the preset
    // step, so the automated tone can be compared with the preset's export.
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
        // Read after every step, since the next one works on the same session. When nothing can be
        // read, the track gets no entry, and the tests' count checks fail.
        if (format == Format::lv2)
            for (const auto& track : tracks)
                if (const auto values = valuesHeldByPlugin (run.root, track.name))
                    run.heldByPlugin[step][track.name] = *values;
    }
    return run;
}

void ArdourSessionTest::prepareFreshUser (const juce::File& root, Format format)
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
        ASSERT_TRUE (module.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1)));
    }
}

juce::File ArdourSessionTest::installedBundle (const juce::File& root, Format format)
{
    return root.getChildFile (format == Format::vst3 ? "home/.vst3/Morvelt.vst3" : "home/.lv2/Morvelt.lv2");
}

void ArdourSessionTest::writeSettings (const juce::File& root, Format format)
{
    juce::String lua (settingsHead (format));
    if (format == Format::vst3)
        lua << ", savedPreset = \"" << presetSavedInArdour << "\", soloForPresetExport = \"" << tracks[0].name << "\"";
    else
        lua << ", automation = { track = \"" << tracks[0].name
            << "\", label = \"Out Gain\", from = " << outputGainAutomation.from << ", to = " << outputGainAutomation.to
            << ", at = " << outputGainAutomation.atSecond << " }";
    lua << ", tracks = {\n";
    for (const auto& track : tracks)
    {
        lua << "  { " << toneSettings (track) << ", ";
        lua << (format == Format::vst3 ? vst3Values (track) : lv2PortValues (track));
        // An LV2 track applies just its own factory preset, whose values the test then reads back,
        // while a VST3 track goes through all of them.
        lua << ", presets = " << luaList (format == Format::vst3 ? presetNames() : std::vector{ track.factoryPreset })
            << " },\n";
    }
    lua << "} }\n";
    ASSERT_TRUE (root.getChildFile ("settings.lua").replaceWithText (lua));
}

// The values carry no names, so only their place in the list, the plug-in's own order, ties them
// to a parameter. Nine decimals keep the rounding far below the 1e-6 the tests allow.
juce::String ArdourSessionTest::vst3Values (const TrackSpec& track)
{
    Instance instance (bundle());
    juce::String lua ("values = {");
    for (const auto& info : instance.parameters())
        lua << juce::String (instance.valueFromText (info.id, track.settings.at (toUtf8 (info.title))), 9) << ", ";
    return lua + "}";
}

juce::String ArdourSessionTest::lv2PortValues (const TrackSpec& track)
{
    juce::String lua ("ports = { ");
    for (const auto& parameter : lv2Bundle().parameters())
        lua << "[\"" << parameter.label << "\"] = " << juce::String (valueToSend (parameter, track), 9) << ", ";
    // The setting says bypass where the script is told enabled, so the value is inverted: On sends
    // 0.
    return lua + "}, enabled = " + (track.settings.at ("Bypass") == "On" ? "0" : "1");
}

// Scale points are tried first because a curve's name is no number. Otherwise stof reads the
// leading number and ignores what follows, so "-6 dB" gives -6; a text that starts with no number
// throws.
float ArdourSessionTest::valueToSend (const Lv2Parameter& parameter, const TrackSpec& track)
{
    const auto& text = track.settings.at (parameter.label);
    for (const auto& [label, value] : parameter.scalePoints)
        if (label == text)
            return value;
    return std::stof (text);
}

// A curve is expected at its place in curveNames, the third name giving 2, without asking the
// plug-in. Numbers go through a real instance, so the expectation includes whatever it does to
// them.
Values ArdourSessionTest::expectedValues (const std::map<std::string, std::string>& settings)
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
    // Symbols already filled are curves, which were never set on this instance; its own values for
    // them must not replace the expected ones.
    for (const auto& [symbol, value] : instance.heldValues())
        if (expected.count (symbol) == 0)
            expected[symbol] = value;
    return expected;
}

Values ArdourSessionTest::defaultValues()
{
    Values defaults;
    for (const auto& parameter : lv2Bundle().parameters())
        defaults[parameter.symbol] = parameter.defaultValue;
    return defaults;
}

// Goes from the session document to the track's first LV2 processor, and by its id and state
// folder to the state file. A fresh instance restores that file, so the plug-in itself interprets
// its state.
std::optional<Values> ArdourSessionTest::valuesHeldByPlugin (const juce::File& root, const std::string& trackName)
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

ProgramResult ArdourSessionTest::runStep (const juce::File& root, const char* step, const char* exportLabel)
{
    const auto session = root.getChildFile ("session");
    // Lets a crashed attempt start over from the same session. Before the create step there is no
    // session, so nothing is copied and a retry starts from none.
    const auto before = root.getChildFile ("session-before-" + juce::String (step));
    if (session.isDirectory() && !session.copyDirectoryTo (before))
        return { -1, "could not keep the session before the step" };

    ProgramResult result;
    for (int attempt = 0; attempt < 6; ++attempt)
    {
        // An export left by a crashed attempt must not pass for this one's.
        root.getChildFile ("export").getChildFile (juce::String (exportLabel) + ".wav").deleteFile();
        result = runSessionScript (root, step);
        // Success, an ordinary error and the -1 of a timeout all end the loop; only codes above
        // 128 are tried again, six attempts at most.
        if (result.exitCode <= 128)
            break;
        std::cout << "Ardour crashed in step " << step << " (exit " << result.exitCode << "), running it again\n";
        // copyDirectoryTo merges into a folder that exists, so what the crashed attempt wrote has
        // to go first.
        session.deleteRecursively();
        if (before.isDirectory())
            before.copyDirectoryTo (session);
    }
    return result;
}

ProgramResult ArdourSessionTest::runSessionScript (const juce::File& root, const char* step)
{
    return runCommand (
        { MORVELT_ARDOUR_LUA, MORVELT_SESSION_SCRIPT, step, root.getChildFile ("session").getFullPathName(),
          root.getChildFile ("export").getFullPathName(), root.getChildFile ("settings.lua").getFullPathName() },
        180000);
}

std::vector<float> ArdourSessionTest::exported (const ArdourRun& run, const std::string& label)
{
    const auto channels = readWav (run.root.getChildFile ("export").getChildFile (label + ".wav"));
    // Only the first channel is handed on; an empty result is caught by coversMeasuredPart.
    return channels.empty() ? std::vector<float>{} : channels.front();
}

} // namespace morvelt::test
