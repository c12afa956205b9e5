// The LV2 bundle as LV2 hosts meet it: its Turtle files read by lilv, by Debian's LV2 tools
// and against the LV2 schemas, and the plug-in through its LV2 entry points alone.

#include "../RunProgram.h"
#include "HostFixture.h"
#include "Lv2Fixture.h"
#include "TestSignals.h"

#include <lilv/lilv.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include <filesystem>

namespace morvelt::test
{
namespace
{
const std::vector<std::string> curveNames{ "Solid State", "Germanium", "Tube", "Fuzz", "Tube Screamer" };

const std::pair<const char*, float> everyParameterChanged[]{
    { "freq1", 1234.0f }, { "q1", 4.56f },    { "type1", 3.0f },       { "drive1", 17.5f },
    { "mix1", 0.25f },    { "freq2", 88.0f }, { "q2", 0.33f },         { "type2", 4.0f },
    { "drive2", 42.0f },  { "mix2", 1.0f },   { "outputGain", -7.5f },
};

std::map<std::string, float> defaults()
{
    std::map<std::string, float> values;
    for (const auto& parameter : lv2Bundle().parameters())
        values[parameter.symbol] = parameter.defaultValue;
    return values;
}

std::map<std::string, float> everyValueChanged()
{
    return { std::begin (everyParameterChanged), std::end (everyParameterChanged) };
}

void setEveryValue (Lv2Instance& instance)
{
    for (const auto& [id, value] : everyParameterChanged)
        instance.setValue (id, value);
    instance.runEmptyBlock();
}

void expectHeld (Lv2Instance& instance, const std::map<std::string, float>& expected)
{
    const auto held = instance.heldValues();
    ASSERT_EQ (held.size(), expected.size());
    for (const auto& [id, value] : expected)
        EXPECT_NEAR (held.at (id), value, 1e-4f) << id;
}

// The Turtle files of every LV2 specification that lv2-dev installs.
juce::StringArray schemaFiles()
{
    juce::StringArray files;
    for (const auto& bundle : std::filesystem::directory_iterator (MORVELT_LV2_SCHEMA_DIR))
    {
        const auto manifest = juce::File (bundle.path().string()).getChildFile ("manifest.ttl").loadFileAsString();
        if (!manifest.contains ("Specification") && !manifest.contains ("Ontology"))
            continue;
        for (const auto& file : std::filesystem::directory_iterator (bundle.path()))
            if (file.path().extension() == ".ttl")
                files.add (file.path().string());
    }
    return files;
}

juce::StringArray bundleTurtleFiles()
{
    juce::StringArray files;
    for (const auto& name : { "manifest.ttl", "dsp.ttl", "ui.ttl", "presets.ttl" })
        files.add (juce::File (testedBundle (Format::lv2)).getChildFile (name).getFullPathName());
    return files;
}

juce::String lv2PathOfTheBundle()
{
    return "LV2_PATH=" + juce::File (testedBundle (Format::lv2)).getParentDirectory().getFullPathName();
}
} // namespace

TEST (Lv2Turtle, PassesTheLv2SchemasButForWhatHostsNeedAsItIs)
{
    juce::StringArray command{ MORVELT_SORD_VALIDATE };
    const auto schemas = schemaFiles();
    ASSERT_GT (schemas.size(), 50) << "the LV2 schemas of lv2-dev are missing";
    command.addArray (schemas);
    command.addArray (bundleTurtleFiles());

    const auto result = runProgram (command);
    const auto errors = juce::StringArray::fromTokens (juce::String (result.output), "\n", "");
    juce::StringArray subjects;
    for (int i = 0; i < errors.size(); ++i)
        if (errors[i].startsWith ("error:"))
            subjects.add (errors[i].fromFirstOccurrenceOf ("error: ", false, false) + " | " + errors[i + 1].trim() +
                          " | " + errors[i + 2].trim());

    // Left as the framework writes them: doap properties on a plug-in that is no doap:Project
    // (declaring it would make hosts file the plug-in under "Project").
    const juce::StringArray expected{
        "Subject not in domain <http://usefulinc.com/ns/doap#Project> | " MORVELT_LV2_URI " | "
        "http://usefulinc.com/ns/doap#maintainer",
        "Subject not in domain <http://usefulinc.com/ns/doap#Project> | " MORVELT_LV2_URI " | "
        "http://usefulinc.com/ns/doap#release",
    };
    EXPECT_EQ (subjects, expected) << result.output;
}

// What lv2info, lilv's own tool, shows a user: every port, the eleven parameters' ports with
// their ranges, defaults, units and choices, and no parameter declared a second time as a property.
TEST (Lv2Turtle, Lv2infoListsThePluginAndItsParametersAsPorts)
{
    const auto result = runProgram ({ "env", lv2PathOfTheBundle(), MORVELT_LV2INFO, MORVELT_LV2_URI });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const juce::String output (result.output);
    // The plug-in's class is the generic one: the framework names no more specific LV2 class.
    for (const auto* expected : { "Name:              Morvelt", "Class:             Plugin",
                                  "Author:            Drossmere", "Class:  http://lv2plug.in/ns/extensions/ui#X11UI",
                                  "Extension Data:    http://lv2plug.in/ns/ext/state#interface" })
        EXPECT_TRUE (output.contains (expected)) << expected << "\n" << output;

    for (const auto* symbol : { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "in", "out", "latency",
                                "freeWheeling", "enabled" })
        EXPECT_TRUE (output.contains (juce::String ("Symbol:      ") + symbol + "\n")) << symbol;

    // Each parameter's port, with what lv2info says of it, in the order of the parameters.
    const auto ports = output.fromFirstOccurrenceOf ("\tPort 9:", true, false);
    auto rest = ports;
    for (const auto& [id, value] : everyParameterChanged)
    {
        const auto at = rest.indexOf (juce::String ("Symbol:      ") + id + "\n");
        ASSERT_GE (at, 0) << id << " is not listed in its place\n" << output;
        rest = rest.substring (at);
    }
    EXPECT_TRUE (ports.contains ("Port 19:")) << output;
    EXPECT_FALSE (output.contains ("Port 20:")) << output;
    for (const auto* expected :
         { "Name:        Freq 1", "Minimum:     20.000000", "Maximum:     20000.000000", "Default:     400.000000",
           "Name:        Out Gain", "Minimum:     -24.000000", "http://lv2plug.in/ns/ext/port-props#logarithmic",
           "http://lv2plug.in/ns/lv2core#enumeration", "4 = \"Tube Screamer\"" })
        EXPECT_TRUE (ports.contains (expected)) << expected << "\n" << ports;

    // With -p it writes the plug-in's description as Turtle, with the units it does not print:
    // hertz for both frequencies, decibels for the gain, and no patch:writable properties left.
    juce::TemporaryFile description (".ttl");
    ASSERT_EQ (runProgram ({ "env", lv2PathOfTheBundle(), MORVELT_LV2INFO, "-p",
                             description.getFile().getFullPathName(), MORVELT_LV2_URI })
                   .exitCode,
               0);
    const auto turtle = description.getFile().loadFileAsString();
    const auto count = [&turtle] (const juce::String& text)
    { return (turtle.length() - turtle.replace (text, {}).length()) / text.length(); };
    EXPECT_EQ (count ("<" LV2_UNITS__hz ">"), 2) << turtle;
    EXPECT_EQ (count ("<" LV2_UNITS__db ">"), 1) << turtle;
    EXPECT_FALSE (turtle.contains ("patch#writable")) << turtle;
    EXPECT_FALSE (turtle.contains ("patch#readable")) << turtle;
}

TEST (Lv2Turtle, NamesNoAuthorLinksTheVendorDoesNotHave)
{
    const auto* plugin = lv2Bundle().plugin();
    const LilvNodeHolder name (lilv_plugin_get_author_name (plugin));
    const LilvNodeHolder homepage (lilv_plugin_get_author_homepage (plugin));
    const LilvNodeHolder email (lilv_plugin_get_author_email (plugin));

    ASSERT_NE (name.get(), nullptr);
    EXPECT_STREQ (lilv_node_as_string (name.get()), "Drossmere");
    EXPECT_EQ (homepage.get(), nullptr) << lilv_node_as_string (homepage.get());
    EXPECT_EQ (email.get(), nullptr) << lilv_node_as_string (email.get());
}

// Every parameter as a control port after the ports the plug-in always had: its ID as the symbol,
// its name, its range and default in its own units (as the VST3 bundle gives them), a curve as an
// integer list of the five names, a skewed range as logarithmic, and the units hosts show.
TEST (Lv2Turtle, DescribesEachParameterAsAControlPortInItsOwnUnits)
{
    struct Expected
    {
        const char* unit;
        std::vector<std::string> properties;
    };
    const std::vector<std::string> skewed{ LV2_PORT_PROPS__logarithmic }, none{},
        choice{ LV2_CORE__enumeration, LV2_CORE__integer };
    const std::map<std::string, Expected> expected{
        { "freq1", { LV2_UNITS__hz, skewed } },
        { "q1", { "", skewed } },
        { "type1", { "", choice } },
        { "drive1", { "", skewed } },
        { "mix1", { "", none } },
        { "freq2", { LV2_UNITS__hz, skewed } },
        { "q2", { "", skewed } },
        { "type2", { "", choice } },
        { "drive2", { "", skewed } },
        { "mix2", { "", none } },
        { "outputGain", { LV2_UNITS__db, none } },
    };

    const auto vst3 = loadPlugin (testedBundle (Format::vst3), Format::vst3);
    const auto& ports = lv2Bundle().parameters();
    ASSERT_EQ (ports.size(), vst3->parameters().size());
    const auto firstIndex = lv2Bundle().portIndex ("enabled") + 1;

    for (size_t i = 0; i < ports.size(); ++i)
    {
        const auto& port = ports[i];
        const auto& parameter = vst3->parameters()[i];
        SCOPED_TRACE (port.symbol);
        EXPECT_TRUE (vst3->find (port.symbol).hostId == parameter.hostId) << "not in the parameters' order";
        EXPECT_EQ (port.portIndex, firstIndex + i);
        EXPECT_EQ (port.label, parameter.title);
        EXPECT_EQ (port.minimum, (float)parameter.minimum);
        EXPECT_EQ (port.maximum, (float)parameter.maximum);
        if (parameter.choices.empty())
            EXPECT_EQ (port.defaultValue, std::stof (parameter.defaultText));
        else
            EXPECT_EQ (parameter.choices[(size_t)port.defaultValue], parameter.defaultText);

        ASSERT_EQ (expected.count (port.symbol), 1u);
        EXPECT_EQ (port.unit, expected.at (port.symbol).unit);
        EXPECT_EQ (port.properties, expected.at (port.symbol).properties);

        std::vector<std::pair<std::string, float>> scalePoints;
        for (size_t index = 0; index < parameter.choices.size(); ++index)
            scalePoints.emplace_back (parameter.choices[index], (float)index);
        EXPECT_EQ (port.scalePoints, scalePoints);
    }
}

// A host offers a choice by the name of its scale point and sets the port to that point's value.
TEST (Lv2Client, EveryNamedChoiceSelectsThatCurve)
{
    for (const auto* id : { "type1", "type2" })
    {
        for (const auto& [label, value] : lv2Bundle().parameter (id).scalePoints)
        {
            Lv2Instance instance (lv2Bundle(), 48000.0, 512);
            instance.setValue (id, value);
            instance.runEmptyBlock();
            const auto selected = instance.heldValues().at (id);
            ASSERT_GE (selected, 0.0f);
            ASSERT_LT (selected, 5.0f);
            EXPECT_EQ (curveNames[(size_t)selected], label) << id;
        }
    }
}

// Each port set alone changes its own parameter and no other; a value beyond the range, as a
// command line can give one, is clamped as the plug-in clamps any value.
TEST (Lv2Client, EachPortChangesItsOwnParameterAlone)
{
    auto cases = std::vector<std::pair<std::string, float>> (std::begin (everyParameterChanged),
                                                             std::end (everyParameterChanged));
    cases.emplace_back ("drive2", 1000.0f);
    cases.emplace_back ("outputGain", -100.0f);

    for (const auto& [id, value] : cases)
    {
        SCOPED_TRACE (id + " = " + std::to_string (value));
        Lv2Instance instance (lv2Bundle(), 48000.0, 512);
        instance.setValue (id, value);
        instance.runEmptyBlock();

        auto expected = defaults();
        const auto& port = lv2Bundle().parameter (id);
        expected[id] = std::clamp (value, port.minimum, port.maximum);
        expectHeld (instance, expected);
    }
}

TEST (Lv2Client, SavedStateRestoresEveryParameterInAFreshInstance)
{
    Lv2Instance source (lv2Bundle(), 48000.0, 512);
    setEveryValue (source);
    const auto saved = source.saveState();
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].key, MORVELT_LV2_URI ":StateString");
    EXPECT_EQ (saved[0].type, LV2_ATOM__String);

    Lv2Instance restored (lv2Bundle(), 44100.0, 64);
    ASSERT_EQ (restored.restoreState (saved), LV2_STATE_SUCCESS);
    EXPECT_EQ (restored.heldValues(), source.heldValues());
    EXPECT_EQ (restored.saveState()[0].value, saved[0].value);
}

// A restored state stands against ports that still hold other values (a host that stored only
// the plug-in's state, as every session and preset of version 1.0.1 did, sets the ports to their
// defaults): the plug-in takes the ports as they are, and a port the host changes afterwards
// changes its parameter alone.
TEST (Lv2Client, ARestoredStateStandsUntilTheHostChangesAPort)
{
    Lv2Instance source (lv2Bundle(), 48000.0, 512);
    setEveryValue (source);

    Lv2Instance restored (lv2Bundle(), 48000.0, 512);
    restored.setValue ("drive1", 3.0f);
    restored.runEmptyBlock();
    ASSERT_EQ (restored.restoreState (source.saveState()), LV2_STATE_SUCCESS);
    for (int run = 0; run < 3; ++run)
        restored.runEmptyBlock();
    expectHeld (restored, everyValueChanged());

    restored.setValue ("mix2", 0.5f);
    restored.runEmptyBlock();
    auto expected = everyValueChanged();
    expected["mix2"] = 0.5f;
    expectHeld (restored, expected);
}

// A session that Ardour or jalv saved with Morvelt 1.0.1: a state.ttl that lilv wrote, with the
// plug-in's state and the port values 1.0.1 had (no parameter ports). A host restores it with lilv
// into an instance whose parameter ports hold their defaults; the plug-in sounds as restored, as
// the VST3 bundle does with the same values, whatever the first blocks' ports say.
TEST (Lv2Client, ASessionOfVersion101RestoresItsValuesAndSound)
{
    Lv2Instance instance (lv2Bundle(), 48000.0, 512);
    ASSERT_TRUE (instance.restoreStateFile (MORVELT_TEST_DATA "/lv2-state-1.0.1.ttl"));
    EXPECT_EQ (instance.portValues(), defaults());

    const auto signal = std::vector<std::vector<float>>{ noise (48000, 7, 0.4f), sine (48000, 220.0, 48000.0, 0.5f) };
    const auto rendered = renderLv2 (instance, signal, 512);
    expectHeld (instance, everyValueChanged());

    Track byHand (2);
    for (const auto& [id, value] : everyParameterChanged)
    {
        const auto& port = lv2Bundle().parameter (id);
        byHand.set (id, port.scalePoints.empty() ? juce::String (value).toStdString()
                                                 : port.scalePoints[(size_t)value].first);
    }
    EXPECT_TRUE (rendered == byHand.run (signal));
}
} // namespace morvelt::test
