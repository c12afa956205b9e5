// Morvelt as an application of its own: the plug-in's processor and editor in the framework's
// standalone window, with its audio and MIDI settings, to play an instrument through without a DAW.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <iostream>
#include <memory>

#include "StandaloneWindow.h"

namespace
{
// The usual place for an application's settings: $XDG_CONFIG_HOME (or ~/.config) on Linux,
// %APPDATA% on Windows, ~/Library/Application Support on macOS; each in the vendor's folder.
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Morvelt";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    options.folderName = (juce::File::isAbsolutePath (configHome) ? configHome : "~/.config") + "/Drossmere";
#else
    options.folderName = "Drossmere";
#endif
    return options;
}

void printUsage()
{
    std::cout << "Usage: morvelt [--help]\n\n"
                 "Morvelt, the two-band drive effect by Drossmere, as an application: play an instrument\n"
                 "through it, live. The audio device (JACK or ALSA on Linux), its rate, buffer size, inputs and\n"
                 "outputs are chosen under Options > Audio/MIDI Settings; the presets are under Options and\n"
                 "in the menu a right-click on the window opens. The input starts muted, so that a\n"
                 "microphone does not feed the speakers; unmute it with the button in the window.\n\n"
                 "The settings and the last sound are kept in "
              << settingsOptions().getDefaultFile().getFullPathName() << "\n";
}

class MorveltApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override
    {
        const auto arguments = commandLine.trim();
        if (arguments.isNotEmpty())
        {
            printUsage();
            const auto askedForHelp = arguments == "--help" || arguments == "-h";
            setApplicationReturnValue (askedForHelp ? 0 : 2);
            quit();
            return;
        }

        const auto unreadable = openSettings();
        window = std::make_unique<VantrelStandaloneWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(), false);
        window->setVisible (true);

        if (unreadable.isNotEmpty())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getApplicationName(),
                                                    unreadable);
    }

    // Quitting in any way (the window's close button, the desktop's quit, Ctrl+C in a terminal)
    // keeps the sound for the next start.
    void shutdown() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        window = nullptr;
        if (settings != nullptr)
            settings->saveIfNeeded();
    }

    void systemRequestedQuit() override { quit(); }

private:
    // A settings file that cannot be read is moved aside, not overwritten, so that nothing in it
    // is lost; the application starts on its defaults. Returns what to tell the user, if anything.
    juce::String openSettings()
    {
        const auto options = settingsOptions();
        settings = std::make_unique<juce::PropertiesFile> (options);
        if (settings->isValidFile())
            return {};

        const auto file = options.getDefaultFile();
        const auto setAside = file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling();
        settings = nullptr;
        const auto moved = file.moveFileTo (setAside);
        settings = std::make_unique<juce::PropertiesFile> (options);

        const auto message = "The settings in " + file.getFullPathName() + " could not be read. " +
                             (moved ? "They were kept as " + setAside.getFileName() + "; " : juce::String()) +
                             "Morvelt starts on its default settings.";
        std::cerr << message << "\n";
        return message;
    }

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<VantrelStandaloneWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new MorveltApplication();
}
