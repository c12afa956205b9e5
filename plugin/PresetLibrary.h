#pragma once

#include "FactoryPresets.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The presets the editor's menu offers: the factory presets compiled into the plug-in, and the
// user's own as .vstpreset files in their VST3 preset folder, where hosts list them too.
// A preset reaches the processor as a host's own controls would set it, one change gesture per
// parameter, so that the host records it, shows it and can undo it.
class VantrelPresetLibrary
{
public:
    struct Setting
    {
        juce::RangedAudioParameter* parameter;
        float normalisedValue;
    };
    using Settings = std::vector<Setting>;

    struct Loaded
    {
        Settings settings;
        juce::String problem; // names the file; empty when the settings can be applied
    };

    explicit VantrelPresetLibrary (VantrelAudioProcessor&, juce::File userFolder = defaultUserFolder());

    // <user's VST3 preset folder>/Drossmere/Morvelt
    static juce::File defaultUserFolder();
    const juce::File& getUserFolder() const noexcept { return userFolder; }

    Settings factorySettings (const morvelt::presets::FactoryPreset&) const;
    bool holds (const Settings&) const;
    void apply (const Settings&) const;

    // The user's presets, sorted by name as a person sorts them.
    juce::Array<juce::File> userPresets() const;
    Loaded read (const juce::File& presetFile) const;

    // Why a name cannot be a preset's file name on Linux and on Windows, or empty if it can.
    static juce::String problemWithName (const juce::String& name);
    juce::File userPresetFile (const juce::String& name) const;

    // Writes the plug-in's current settings; returns what went wrong, or empty.
    juce::String save (const juce::File& presetFile) const;

private:
    juce::RangedAudioParameter* parameterWithId (const juce::String& id) const;

    VantrelAudioProcessor& processor;
    juce::File userFolder;
};
