// The LV2 bundle as LV2 hosts meet it: its Turtle files read by lilv, by Debian's LV2 tools
// and against the LV2 schemas, and the plug-in through its LV2 entry points alone.

#include "../RunProgram.h"
#include "Lv2Fixture.h"

#include <lilv/lilv.h>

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

// A patch:Set of one value on the notify output, and the sequence's own header before the events.
constexpr size_t patchSetBytes = 72;
constexpr size_t sequenceHeaderBytes = 16;

std::map<std::string, float> defaults()
{
    std::map<std::string, float> values;
    for (const auto& parameter : lv2Bundle().parameters())
        values[parameter.uri] = parameter.defaultValue;
    return values;
}

void expectEachAnnouncedOnce (const std::vector<std::pair<std::string, float>>& announced,
                              const std::map<std::string, float>& expected)
{
    std::map<std::string, int> times;
    for (const auto& [uri, value] : announced)
    {
        ++times[uri];
        ASSERT_EQ (expected.count (uri), 1u) << uri;
        EXPECT_NEAR (value, expected.at (uri), 1e-4f) << uri;
    }
    EXPECT_EQ (times.size(), expected.size());
    for (const auto& [uri, count] : times)
        EXPECT_EQ (count, 1) << uri;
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
    // (declaring it would make hosts file the plug-in under "Project"), and lv2:portProperty
    // lv2:enumeration on the choice parameters, which the schema gives to ports only but which
    // is the one statement that a parameter is a list of named choices.
    const juce::StringArray expected{
        "Subject not in domain <http://usefulinc.com/ns/doap#Project> | " MORVELT_LV2_URI " | "
        "http://usefulinc.com/ns/doap#maintainer",
        "Subject not in domain <http://usefulinc.com/ns/doap#Project> | " MORVELT_LV2_URI " | "
        "http://usefulinc.com/ns/doap#release",
        "Subject not in domain <http://lv2plug.in/ns/lv2core#Port> | " MORVELT_LV2_URI ":type1 | "
        "http://lv2plug.in/ns/lv2core#portProperty",
        "Subject not in domain <http://lv2plug.in/ns/lv2core#Port> | " MORVELT_LV2_URI ":type2 | "
        "http://lv2plug.in/ns/lv2core#portProperty",
    };
    EXPECT_EQ (subjects, expected) << result.output;
}

TEST (Lv2Turtle, Lv2infoListsThePluginItsPortsAndParameters)
{
    const juce::String lv2Path ("LV2_PATH=" +
                                juce::File (testedBundle (Format::lv2)).getParentDirectory().getFullPathName());
    const auto result = runProgram ({ "env", lv2Path, MORVELT_LV2INFO, MORVELT_LV2_URI });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // With -p it writes the plug-in's description, its parameters included, as Turtle.
    juce::TemporaryFile description (".ttl");
    ASSERT_EQ (
        runProgram ({ "env", lv2Path, MORVELT_LV2INFO, "-p", description.getFile().getFullPathName(), MORVELT_LV2_URI })
            .exitCode,
        0);

    const juce::String output (result.output);
    // The plug-in's class is the generic one: the framework names no more specific LV2 class.
    for (const auto* expected : { "Name:              Morvelt", "Class:             Plugin",
                                  "Author:            Drossmere", "Class:  http://lv2plug.in/ns/extensions/ui#X11UI",
                                  "Extension Data:    http://lv2plug.in/ns/ext/state#interface" })
        EXPECT_TRUE (output.contains (expected)) << expected << "\n" << output;

    for (const auto* symbol : { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "in", "out", "latency",
                                "freeWheeling", "enabled" })
        EXPECT_TRUE (output.contains (juce::String ("Symbol:      ") + symbol + "\n")) << symbol;
    EXPECT_FALSE (output.contains ("Port 9:"));

    const auto turtle = description.getFile().loadFileAsString();
    EXPECT_TRUE (turtle.contains ("<http://lv2plug.in/ns/ext/patch#writable>")) << turtle;
    for (const auto& [id, value] : everyParameterChanged)
        EXPECT_TRUE (turtle.contains ("<" + parameterUri (id) + ">")) << id;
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

TEST (Lv2Turtle, DescribesTheParametersInTheirOwnUnits)
{
    const auto& parameters = lv2Bundle().parameters();
    ASSERT_EQ (parameters.size(), std::size (everyParameterChanged));

    const auto& type1 = lv2Bundle().parameter (parameterUri ("type1"));
    EXPECT_EQ (type1.label, "Type 1");
    EXPECT_EQ (type1.minimum, 0.0f);
    EXPECT_EQ (type1.maximum, 4.0f);
    ASSERT_EQ (type1.scalePoints.size(), curveNames.size());
    for (size_t i = 0; i < curveNames.size(); ++i)
        EXPECT_EQ (type1.scalePoints[i], std::make_pair (curveNames[i], (float)i));

    const auto& gain = lv2Bundle().parameter (parameterUri ("outputGain"));
    EXPECT_EQ (gain.label, "Out Gain");
    EXPECT_EQ (std::make_tuple (gain.minimum, gain.maximum, gain.defaultValue), std::make_tuple (-24.0f, 12.0f, 0.0f));
}

// A host offers a choice by the name of its scale point and sends that point's value.
TEST (Lv2Client, EveryNamedChoiceSelectsThatCurve)
{
    for (const auto* id : { "type1", "type2" })
    {
        for (const auto& [label, value] : lv2Bundle().parameter (parameterUri (id)).scalePoints)
        {
            Lv2Instance instance (lv2Bundle(), 48000.0, 512);
            instance.queueValue (parameterUri (id), value);
            instance.exchangeMessages();
            const auto selected = instance.askForValues().at (parameterUri (id));
            ASSERT_GE (selected, 0.0f);
            ASSERT_LT (selected, 5.0f);
            EXPECT_EQ (curveNames[(size_t)selected], label) << id;
        }
    }
}

// Ardour asks with patch:Get after inserting the plug-in and after reopening a session.
TEST (Lv2Client, AnswersAHostAskingForTheValues)
{
    Lv2Instance fresh (lv2Bundle(), 48000.0, 512);
    const auto defaults = fresh.askForValues();
    ASSERT_EQ (defaults.size(), lv2Bundle().parameters().size());
    for (const auto& parameter : lv2Bundle().parameters())
        EXPECT_NEAR (defaults.at (parameter.uri), parameter.defaultValue, 1e-5f) << parameter.uri;

    for (const auto& [id, value] : everyParameterChanged)
        fresh.queueValue (parameterUri (id), value);
    fresh.exchangeMessages();
    const auto changed = fresh.askForValues();
    for (const auto& [id, value] : everyParameterChanged)
        EXPECT_NEAR (changed.at (parameterUri (id)), value, 1e-4f) << id;

    // One parameter asked for by name gets one answer (once the first run's announcements are out).
    Lv2Instance asked (lv2Bundle(), 48000.0, 512);
    asked.exchangeMessages();
    asked.queueGetOf (parameterUri ("drive2"));
    asked.exchangeMessages();
    EXPECT_EQ (asked.announcementsOfLastRun(),
               (std::vector<std::pair<std::string, float>>{ { parameterUri ("drive2"), 5.0f } }));
}

// A host keeps no values of its own for the properties: Ardour, headless, in automation lanes and
// on control surfaces, shows what the plug-in announces. Every value goes out with the first run
// and after every restore, each once.
TEST (Lv2Client, AnnouncesEveryValueOnceAfterInstantiationAndAfterARestore)
{
    Lv2Instance instance (lv2Bundle(), 48000.0, 512);
    instance.exchangeMessages();
    expectEachAnnouncedOnce (instance.announcementsOfLastRun(), defaults());
    instance.exchangeMessages();
    EXPECT_TRUE (instance.announcementsOfLastRun().empty());

    Lv2Instance source (lv2Bundle(), 48000.0, 512);
    for (const auto& [id, value] : everyParameterChanged)
        source.queueValue (parameterUri (id), value);
    source.exchangeMessages();
    Lv2Instance untouched (lv2Bundle(), 48000.0, 512);

    // Every value is announced, the unchanged ones too: the host cannot know which changed.
    const std::pair<std::vector<Lv2StateProperty>, std::map<std::string, float>> restores[]{
        { source.saveState(), source.askForValues() },
        { source.saveState(), source.askForValues() },
        { untouched.saveState(), defaults() },
    };
    for (const auto& [state, values] : restores)
    {
        ASSERT_EQ (instance.restoreState (state), LV2_STATE_SUCCESS);
        instance.exchangeMessages();
        expectEachAnnouncedOnce (instance.announcementsOfLastRun(), values);
        instance.exchangeMessages();
        EXPECT_TRUE (instance.announcementsOfLastRun().empty());
    }
}

// A host may give the notify output less room than every value needs: what does not fit goes out
// with the next runs, and nothing is written past the room given (the host layer checks).
TEST (Lv2Client, AnnouncementsThatDoNotFitFollowInTheNextRuns)
{
    for (const auto fitting : { 1, 3, 10 })
    {
        SCOPED_TRACE (fitting);
        Lv2Instance instance (lv2Bundle(), 48000.0, 512);
        instance.setNotifyCapacity (sequenceHeaderBytes + (size_t)fitting * patchSetBytes);

        std::vector<std::pair<std::string, float>> announced;
        int runs = 0;
        for (; runs < 20; ++runs)
        {
            instance.exchangeMessages();
            const auto ofThisRun = instance.announcementsOfLastRun();
            if (ofThisRun.empty())
                break;
            EXPECT_LE (ofThisRun.size(), (size_t)fitting);
            announced.insert (announced.end(), ofThisRun.begin(), ofThisRun.end());
        }
        EXPECT_EQ (runs, (int)((lv2Bundle().parameters().size() + (size_t)fitting - 1) / (size_t)fitting));
        expectEachAnnouncedOnce (announced, defaults());
    }
}

TEST (Lv2Client, SavedStateRestoresEveryParameterInAFreshInstance)
{
    Lv2Instance source (lv2Bundle(), 48000.0, 512);
    for (const auto& [id, value] : everyParameterChanged)
        source.queueValue (parameterUri (id), value);
    source.exchangeMessages();
    const auto saved = source.saveState();
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].key, MORVELT_LV2_URI ":StateString");
    EXPECT_EQ (saved[0].type, LV2_ATOM__String);

    Lv2Instance restored (lv2Bundle(), 44100.0, 64);
    ASSERT_EQ (restored.restoreState (saved), LV2_STATE_SUCCESS);
    EXPECT_EQ (restored.askForValues(), source.askForValues());
    EXPECT_EQ (restored.saveState()[0].value, saved[0].value);
}
} // namespace morvelt::test
