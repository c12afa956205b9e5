// Morvelt's application, played through live. The test starts a JACK server of its own (the dummy
// driver, synchronous, so that every period is processed whole on a loaded machine) and two JACK
// clients: one plays a signal into the application's inputs, one records its outputs, each noting
// JACK's frame count where it began. The application runs on the test's virtual display with the
// settings the test prepares: JACK, those two clients as its devices, and a sound of its own.

#include "../InProcess.h"
#include "../RunProgram.h"
#include "../Spawned.h"
#include "../window/ScreenMenu.h"
#include "EditorPixels.h"
#include "FactoryPresets.h"
#include "PluginProcessor.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace morvelt::test
{
namespace
{
constexpr int sampleRate = 48000;
constexpr int period = 256;
using Channels = std::vector<std::vector<float>>;

// A JACK client that plays its signal from its output ports, or records its input ports, once it
// is started; the process callback notes the frame where it began.
class TestClient
{
public:
    enum class Role
    {
        player,
        recorder
    };

    TestClient (const juce::String& name, Role clientRole, int numPorts) : role (clientRole)
    {
        client = jack_client_open (name.toRawUTF8(), JackNoStartServer, nullptr);
        if (client == nullptr)
            return;
        for (int i = 0; i < numPorts; ++i)
            ports.push_back (jack_port_register (client, ("port_" + std::to_string (i + 1)).c_str(),
                                                 JACK_DEFAULT_AUDIO_TYPE,
                                                 role == Role::player ? JackPortIsOutput : JackPortIsInput, 0));
        jack_set_process_callback (client, process, this);
        jack_activate (client);
    }

    ~TestClient()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool opened() const { return client != nullptr; }

    bool connected() const
    {
        for (auto* port : ports)
            if (jack_port_connected (port) == 0)
                return false;
        return !ports.empty();
    }

    // A player plays these channels once; a recorder records as many frames into them.
    void start (Channels channels)
    {
        audio = std::move (channels);
        position = 0;
        state = State::starting;
    }

    bool running() const { return state == State::running || state == State::finished; }
    bool finished() const { return state == State::finished; }
    jack_nframes_t firstFrame() const { return startFrame; }
    const Channels& recorded() const { return audio; }

private:
    enum class State
    {
        idle,
        starting,
        running,
        finished
    };

    static int process (jack_nframes_t frames, void* self)
    {
        static_cast<TestClient*> (self)->processBlock (frames);
        return 0;
    }

    // The channels belong to the test until the test starts the client, and to this callback
    // from then on.
    void processBlock (jack_nframes_t frames)
    {
        if (state == State::starting)
        {
            startFrame = jack_last_frame_time (client);
            state = State::running;
        }

        const auto count = state == State::running ? std::min<size_t> (frames, audio.front().size() - position) : 0;
        for (size_t p = 0; p < ports.size(); ++p)
        {
            auto* buffer = static_cast<float*> (jack_port_get_buffer (ports[p], frames));
            if (role == Role::player)
                std::fill (buffer, buffer + frames, 0.0f);
            if (count == 0)
                continue;

            auto* channel = audio[p].data() + position;
            if (role == Role::player)
                std::copy (channel, channel + count, buffer);
            else
                std::copy (buffer, buffer + count, channel);
        }

        position += count;
        if (count > 0 && position == audio.front().size())
            state = State::finished;
    }

    const Role role;
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> ports;
    Channels audio;
    size_t position = 0;
    std::atomic<State> state{ State::idle };
    std::atomic<jack_nframes_t> startFrame{ 0 };
};

// A sound far from the defaults, as a state of the processor.
juce::MemoryBlock nonDefaultState()
{
    VantrelAudioProcessor processor;
    const std::pair<const char*, float> values[]{ { "type1", 3.0f },    { "drive1", 24.0f },    { "freq1", 650.0f },
                                                  { "mix1", 0.8f },     { "type2", 4.0f },      { "drive2", 9.0f },
                                                  { "freq2", 2400.0f }, { "outputGain", -4.5f } };
    for (const auto& [id, value] : values)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// The state a factory preset gives, each value set as a host's own control sets the preset's text.
juce::MemoryBlock factoryPresetState (const presets::FactoryPreset& preset)
{
    VantrelAudioProcessor processor;
    for (const auto& [id, text] : presets::settingsOf (preset))
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// What the processor makes of the signal offline, with the state, in blocks of the server's period.
Channels renderOffline (const juce::MemoryBlock& state, const Channels& input)
{
    VantrelAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int)state.getSize());
    prepareAsHost (processor, (int)input.size(), sampleRate, period);
    return renderInBlocks (processor, input, period);
}

// A second of a chord with a pluck's decay in each channel, then half a second of silence for the
// tails of the filters.
Channels testSignal (int numChannels)
{
    Channels signal ((size_t)numChannels, std::vector<float> ((size_t)sampleRate * 3 / 2, 0.0f));
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < sampleRate; ++i)
        {
            const auto t = (double)i / sampleRate;
            const auto f = 110.0 * (c + 1);
            signal[(size_t)c][(size_t)i] =
                (float)(0.4 * std::exp (-3.0 * t) *
                        (std::sin (2 * M_PI * f * t) + 0.5 * std::sin (2 * M_PI * 1.5 * f * t)));
        }
    return signal;
}

// The application's window on the virtual display, driven as a user drives it: by xdotool.
class ApplicationWindow
{
public:
    ApplicationWindow()
    {
        const auto found =
            runProgram ({ "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Morvelt$" }, 30000);
        id = juce::StringArray::fromLines (found.output)[0].trim();
    }

    bool found() const { return id.isNotEmpty(); }

    juce::Point<int> editorOrigin() const
    {
        const auto geometry = getGeometry();
        return editorOriginInWindow (geometry["WIDTH"].getIntValue(), geometry["HEIGHT"].getIntValue());
    }

    juce::Point<int> editorOriginOnScreen() const
    {
        const auto geometry = getGeometry();
        return editorOrigin() + juce::Point<int> (geometry["X"].getIntValue(), geometry["Y"].getIntValue());
    }

    // The notice's button sits at its right end, above the editor.
    void unmute() const
    {
        const auto editor = editorOrigin();
        click ({ editor.x + editorWidth - noticeInset - noticeButtonWidth / 2, editor.y - noticeHeight / 2 });
    }

    void click (juce::Point<int> where) const
    {
        runProgram (
            { "xdotool", "mousemove", "--window", id, juce::String (where.x), juce::String (where.y), "click", "1" });
    }

    // Types a value into one of the editor's value boxes, as a user sets an exact value.
    void typeInto (juce::Point<int> box, const juce::String& text) const
    {
        click (box);
        runProgram ({ "xdotool", "key", "--window", id, "ctrl+a" });
        runProgram ({ "xdotool", "type", "--window", id, text });
        runProgram ({ "xdotool", "key", "--window", id, "Return" });
    }

    juce::Image capture (const juce::File& file) const
    {
        runProgram ({ "import", "-window", id, file.getFullPathName() });
        return juce::ImageFileFormat::loadFrom (file);
    }

    static constexpr int noticeHeight = 30, noticeInset = 5, noticeButtonWidth = 70;
    // The Options button, in the window's title bar.
    static constexpr juce::Point<int> optionsButton{ 38, 14 };

private:
    juce::StringPairArray getGeometry() const
    {
        juce::StringPairArray geometry;
        for (const auto& line :
             juce::StringArray::fromLines (runProgram ({ "xdotool", "getwindowgeometry", "--shell", id }).output))
            geometry.set (line.upToFirstOccurrenceOf ("=", false, false),
                          line.fromFirstOccurrenceOf ("=", false, false));
        return geometry;
    }

    juce::String id;
};

juce::File applicationBinary()
{
    return juce::File (MORVELT_STANDALONE);
}

class StandaloneApplication : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ (runProgram ({ "sh", "-c", "command -v jackd jack_wait xdotool" }).exitCode, 0)
            << "jackd2 or xdotool is not installed: the test command installs them with apt-get";

        folder = juce::File::createTempFile ("morvelt-standalone");
        ASSERT_TRUE (folder.createDirectory());
        setenv ("XDG_CONFIG_HOME", folder.getChildFile ("config").getFullPathName().toRawUTF8(), 1);

        ASSERT_NO_FATAL_FAILURE (startJackServer (jackd, "morvelt-standalone-" + juce::String (getpid()), sampleRate,
                                                  period, folder.getChildFile ("jackd.log")));
    }

    static void TearDownTestSuite()
    {
        jackd.reset();
        folder.deleteRecursively();
    }

    void SetUp() override { settingsFile().deleteFile(); }

    static juce::File settingsFile() { return folder.getChildFile ("config/Drossmere/Morvelt.settings"); }

    // Settings as the application keeps them: JACK with the test's clients as its devices, and a
    // sound. Without a word on the input, the application mutes it, as on a first start.
    static void prepareSettings (const juce::MemoryBlock& state, const juce::String& input, const juce::String& output,
                                 std::optional<bool> muteInput)
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        juce::PropertiesFile settings (settingsFile(), {});
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioInputDeviceName", input);
        setup.setAttribute ("audioOutputDeviceName", output);
        setup.setAttribute ("audioDeviceRate", sampleRate);
        setup.setAttribute ("audioDeviceBufferSize", period);
        settings.setValue ("audioSetup", &setup);
        settings.setValue ("filterState", state.toBase64Encoding());
        if (muteInput.has_value())
            settings.setValue ("shouldMuteInput", *muteInput);
        ASSERT_TRUE (settings.save());
    }

    static std::unique_ptr<Spawned> startApplication (const juce::String& logName)
    {
        return std::make_unique<Spawned> (juce::StringArray{ applicationBinary().getFullPathName() },
                                          folder.getChildFile (logName));
    }

    // Plays the signal through the application and answers what it gave back, from the frame where
    // the signal began.
    static Channels playThrough (TestClient& player, TestClient& recorder, const Channels& signal)
    {
        recorder.start (Channels (2, std::vector<float> (signal.front().size() + (size_t)sampleRate, 0.0f)));
        EXPECT_TRUE (eventually ([&] { return recorder.running(); }));
        player.start (signal);
        EXPECT_TRUE (eventually ([&] { return player.finished() && recorder.finished(); }, 60));

        const auto offset = (size_t)(player.firstFrame() - recorder.firstFrame());
        Channels fromSignal;
        for (const auto& channel : recorder.recorded())
            fromSignal.emplace_back (channel.begin() + (std::ptrdiff_t)offset,
                                     channel.begin() + (std::ptrdiff_t) (offset + signal.front().size()));
        return fromSignal;
    }

    static inline juce::File folder;
    static inline std::unique_ptr<Spawned> jackd;
};

TEST_F (StandaloneApplication, HelpNeedsNoDisplay)
{
    const auto help = runProgram ({ "env", "-u", "DISPLAY", applicationBinary().getFullPathName(), "--help" });
    EXPECT_EQ (help.exitCode, 0) << help.output;
    EXPECT_NE (help.output.find ("Usage: morvelt"), std::string::npos) << help.output;
    EXPECT_NE (help.output.find (settingsFile().getFullPathName().toStdString()), std::string::npos) << help.output;
    // The build's own manual, which lies in the same build tree as the application.
    EXPECT_NE (help.output.find ("The manual: " MORVELT_MANUAL_PAGE), std::string::npos) << help.output;
}

// Stereo from a stereo source, and a mono source (a guitar), which reaches both of the processor's
// channels and so sounds on both sides: each as the processor renders it offline, bit for bit and
// frame for frame, with no latency beyond the server's own.
TEST_F (StandaloneApplication, PlaysThroughAsTheOfflineRender)
{
    const auto state = nonDefaultState();
    for (const int sourceChannels : { 2, 1 })
    {
        SCOPED_TRACE (sourceChannels == 2 ? "stereo" : "mono");
        const auto name = juce::String (sourceChannels == 2 ? "stereo" : "mono");
        TestClient player ("player-" + name, TestClient::Role::player, sourceChannels);
        TestClient recorder ("recorder-" + name, TestClient::Role::recorder, 2);
        ASSERT_TRUE (player.opened() && recorder.opened());
        prepareSettings (state, "player-" + name, "recorder-" + name, false);

        auto application = startApplication ("application-" + name + ".log");
        ASSERT_TRUE (eventually ([&] { return player.connected() && recorder.connected(); })) << application->output();

        const auto signal = testSignal (sourceChannels);
        const auto recorded = playThrough (player, recorder, signal);

        auto asTheProcessorSeesIt = signal;
        asTheProcessorSeesIt.resize (2, signal.front());
        const auto expected = renderOffline (state, asTheProcessorSeesIt);
        ASSERT_NE (expected, asTheProcessorSeesIt) << "the sound does nothing to the signal";
        EXPECT_TRUE (recorded == expected) << "the live sound differs from the offline render";

        EXPECT_EQ (application->stop (SIGINT), 0) << application->output();
    }
}
// The window shows the plug-in's editor as the editor paints itself, under the framework's title
// bar and the input's notice.
TEST_F (StandaloneApplication, WindowShowsTheEditor)
{
    auto application = startApplication ("window.log");
    const ApplicationWindow window;
    ASSERT_TRUE (window.found()) << application->output();

    VantrelAudioProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto painted = editor->createComponentSnapshot (editor->getLocalBounds());

    // The window paints in its own time after it appears.
    const auto file = folder.getChildFile ("standalone.png");
    const auto difference = [&]
    { return largestEditorDifference (window.capture (file), window.editorOrigin(), painted); };
    EXPECT_TRUE (eventually ([&] { return difference() <= allowedEditorDifference; }))
        << "the editor's pixels differ by up to " << difference();

    if (const auto* screenshots = std::getenv ("MORVELT_SCREENSHOT_DIR"))
        file.copyFileTo (juce::File (screenshots).getChildFile ("standalone.png"));
    EXPECT_EQ (application->stop (SIGINT), 0) << application->output();
}

// A factory preset picked with the mouse from the menu that a right-click on the editor opens:
// the application plays it, bit for bit as the processor renders that preset offline.
TEST_F (StandaloneApplication, PlaysTheFactoryPresetPickedFromTheEditorsMenu)
{
    const auto& preset = presets::factoryPresets[4]; // "Fuzz Lead"
    TestClient player ("player-menu", TestClient::Role::player, 2);
    TestClient recorder ("recorder-menu", TestClient::Role::recorder, 2);
    ASSERT_TRUE (player.opened() && recorder.opened());
    juce::MemoryBlock defaults;
    VantrelAudioProcessor().getStateInformation (defaults);
    prepareSettings (defaults, "player-menu", "recorder-menu", false);

    auto application = startApplication ("menu.log");
    ASSERT_TRUE (eventually ([&] { return player.connected() && recorder.connected(); })) << application->output();
    const ApplicationWindow window;
    ASSERT_TRUE (window.found()) << application->output();

    ScreenMenuUser user;
    user.waitFor ([] { return false; }, 1000);
    const auto menu = user.openMenuAt (window.editorOriginOnScreen() + juce::Point<int> (8, 150));
    ASSERT_FALSE (menu.isEmpty()) << "no menu opened on a right-click on the editor";
    const auto factoryPresets = user.openSubmenu (menu, 0);
    ASSERT_FALSE (factoryPresets.isEmpty()) << "\"Factory presets\" opened no submenu";
    user.pick (factoryPresets, 4, ScreenMenuUser::describedEntryHeight);
    user.waitFor ([] { return false; }, 500);

    const auto signal = testSignal (2);
    const auto expected = renderOffline (factoryPresetState (preset), signal);
    ASSERT_NE (expected, renderOffline (defaults, signal)) << "the preset sounds like the defaults";
    EXPECT_TRUE (playThrough (player, recorder, signal) == expected)
        << "the live sound differs from the offline render of " << preset.name;
    EXPECT_EQ (application->stop (SIGINT), 0) << application->output();
}

// "Manual", in the window's Options menu and in the editor's own menu, opens the build's manual in
// the desktop's browser: here a stand-in for xdg-open, first in the application's PATH, that notes
// what it was asked to open.
TEST_F (StandaloneApplication, OpensTheManualFromBothItsMenus)
{
    const auto browser = folder.getChildFile ("browser");
    const auto opened = folder.getChildFile ("opened.txt");
    ASSERT_TRUE (browser.createDirectory());
    ASSERT_TRUE (browser.getChildFile ("xdg-open")
                     .replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + opened.getFullPathName() + "\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE (browser.getChildFile ("xdg-open").setExecutePermission (true));
    const juce::String path (std::getenv ("PATH"));
    setenv ("PATH", (browser.getFullPathName() + ":" + path).toRawUTF8(), 1);
    auto application = startApplication ("manual.log");
    setenv ("PATH", path.toRawUTF8(), 1);
    const ApplicationWindow window;
    ASSERT_TRUE (window.found()) << application->output();

    const auto openedPages = [&] { return juce::StringArray::fromLines (opened.loadFileAsString().trim()); };
    const auto expectTheManualOpened = [&] (int times)
    {
        ASSERT_TRUE (eventually ([&] { return opened.existsAsFile() && openedPages().size() == times; }))
            << "the browser was asked to open " << opened.loadFileAsString();
        const auto page = openedPages()[times - 1];
        EXPECT_EQ (juce::URL (page).getLocalFile(), juce::File (MORVELT_MANUAL_PAGE)) << page;
    };

    ScreenMenuUser user;
    user.waitFor ([] { return false; }, 1000);
    window.click (ApplicationWindow::optionsButton);
    ASSERT_TRUE (user.waitFor ([] { return !openMenus().empty(); })) << "the Options button opened no menu";
    user.pickFromTheBottom (openMenus().front(), 0);
    ASSERT_NO_FATAL_FAILURE (expectTheManualOpened (1));

    const auto menu = user.openMenuAt (window.editorOriginOnScreen() + juce::Point<int> (8, 150));
    ASSERT_FALSE (menu.isEmpty()) << "no menu opened on a right-click on the editor";
    user.pickFromTheBottom (menu, 1);
    ASSERT_NO_FATAL_FAILURE (expectTheManualOpened (2));
    EXPECT_EQ (application->stop (SIGINT), 0) << application->output();
}

// A first start keeps the input muted; one click on the notice unmutes it; a value typed into the
// editor changes the sound; and the next start has all of it again.
TEST_F (StandaloneApplication, RemembersTheUnmutedInputAndTheSoundAcrossStarts)
{
    TestClient player ("player", TestClient::Role::player, 2);
    TestClient recorder ("recorder", TestClient::Role::recorder, 2);
    ASSERT_TRUE (player.opened() && recorder.opened());
    const auto state = nonDefaultState();
    prepareSettings (state, "player", "recorder", std::nullopt);
    const auto signal = testSignal (2);
    const auto silence = Channels (2, std::vector<float> (signal.front().size(), 0.0f));

    auto first = startApplication ("first.log");
    ASSERT_TRUE (eventually ([&] { return player.connected() && recorder.connected(); })) << first->output();
    EXPECT_EQ (playThrough (player, recorder, signal), renderOffline (state, silence)) << "the input is not muted";

    const ApplicationWindow window;
    ASSERT_TRUE (window.found()) << first->output();
    window.unmute();
    EXPECT_TRUE (playThrough (player, recorder, signal) == renderOffline (state, signal)) << "the input is still muted";

    // Drive 1's value box.
    window.typeInto (window.editorOrigin() + juce::Point<int> (209, 175), "12");
    EXPECT_EQ (first->stop (SIGINT), 0) << first->output();

    juce::PropertiesFile saved (settingsFile(), {});
    EXPECT_FALSE (saved.getBoolValue ("shouldMuteInput", true));
    juce::MemoryBlock savedState;
    ASSERT_TRUE (savedState.fromBase64Encoding (saved.getValue ("filterState")));
    VantrelAudioProcessor restored;
    restored.setStateInformation (savedState.getData(), (int)savedState.getSize());
    EXPECT_EQ (restored.apvts.getRawParameterValue ("drive1")->load(), 12.0f);
    EXPECT_EQ (restored.apvts.getRawParameterValue ("outputGain")->load(), -4.5f) << "the other values were lost";

    auto second = startApplication ("second.log");
    ASSERT_TRUE (eventually ([&] { return player.connected() && recorder.connected(); })) << second->output();
    EXPECT_TRUE (playThrough (player, recorder, signal) == renderOffline (savedState, signal))
        << "the next start does not sound as the last one ended";
    EXPECT_EQ (second->stop (SIGINT), 0) << second->output();
}

// A settings file that cannot be read is kept aside as it was, the user is told, and the
// application runs on its defaults; one that reads but holds values that do not is kept and
// its unusable values ignored. Neither stops it.
TEST_F (StandaloneApplication, StartsOnDefaultsWhateverTheSettingsFileHolds)
{
    const struct
    {
        const char* name;
        std::string content;
        bool setAside;
    } cases[]{
        { "not XML", std::string ("\x01\x7f\xfe garbage \x00 more", 20), true },
        { "cut off", "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"filterState\" val=\"446.VMj", true },
        { "another document", "<?xml version=\"1.0\"?>\n<SESSION version=\"2\"/>\n", true },
        { "unusable values",
          "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"filterState\" val=\"12.garbage\"/>\n"
          "  <VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"Nothing\" audioDeviceRate=\"-1\"/></VALUE>\n"
          "</PROPERTIES>\n",
          false },
    };
    const auto setAsideFile = settingsFile().getSiblingFile ("Morvelt.settings.unreadable");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setAsideFile.deleteFile();
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithData (c.content.data(), c.content.size()));

        auto application = startApplication (juce::String ("corrupt-") + c.name + ".log");
        ASSERT_TRUE (ApplicationWindow().found()) << application->output();
        EXPECT_EQ (application->stop (SIGINT), 0) << application->output();

        EXPECT_EQ (setAsideFile.existsAsFile(), c.setAside);
        EXPECT_EQ (application->output().contains ("could not be read"), c.setAside) << application->output();
        if (c.setAside)
        {
            juce::MemoryBlock kept;
            ASSERT_TRUE (setAsideFile.loadFileAsData (kept));
            EXPECT_EQ (kept, juce::MemoryBlock (c.content.data(), c.content.size()));
        }

        // What the application saved on quitting is its defaults, in a file that reads.
        juce::PropertiesFile saved (settingsFile(), {});
        EXPECT_TRUE (saved.isValidFile());
        juce::MemoryBlock savedState;
        ASSERT_TRUE (savedState.fromBase64Encoding (saved.getValue ("filterState")));
        VantrelAudioProcessor restored, defaults;
        restored.setStateInformation (savedState.getData(), (int)savedState.getSize());
        EXPECT_EQ (restored.apvts.copyState().toXmlString(), defaults.apvts.copyState().toXmlString());
    }
}
} // namespace
} // namespace morvelt::test
