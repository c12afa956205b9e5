// morvelt-factory-presets: makes the factory presets of FactoryPresets.h into the files that hosts
// of each format find, from the built bundle loaded as such a host loads it, so that every
// preset holds exactly the state the plug-in itself gives for the preset's values.

#include "FactoryPresets.h"
#include "Lv2FactoryPresets.h"
#include "Vst3Host.h"

#include <iostream>

namespace
{
using namespace morvelt::host;
using morvelt::presets::FactoryPreset;

const char* const usage = R"(Usage: morvelt-factory-presets vst3 BUNDLE FOLDER
       morvelt-factory-presets lv2 BUNDLE

  vst3 BUNDLE FOLDER   writes FOLDER/Drossmere/Morvelt/NAME.vstpreset for every preset
  lv2 BUNDLE           writes presets.ttl into the .lv2 bundle and lists its presets in the
                       bundle's manifest.ttl, in place of the framework's unnamed one
)";

// The parameter changes reach the component with the block, as from a host's automation.
Bytes vst3PresetOf (const Module& module, const FactoryPreset& preset)
{
    Instance instance (module);
    instance.start (48000.0, 512, 2);

    for (const auto& [stringId, text] : morvelt::presets::settingsOf (preset))
    {
        const auto id = parameterIdOf (stringId);
        instance.queueChange (id, instance.valueFromText (id, text));
    }

    std::vector<std::vector<float>> noAudio (2);
    instance.processInBlocks (noAudio, 512);
    instance.stop();
    return instance.savePreset (preset.name);
}

void writeVst3Presets (const std::string& bundle, const juce::File& folder)
{
    const Module module (bundle);
    const auto presetFolder = folder.getChildFile ("Drossmere").getChildFile ("Morvelt");
    presetFolder.deleteRecursively();

    if (!presetFolder.createDirectory())
        throw HostError ("cannot make " + presetFolder.getFullPathName().toStdString());

    for (const auto& preset : morvelt::presets::factoryPresets)
    {
        const auto file = presetFolder.getChildFile (juce::String (preset.name) + ".vstpreset");
        const auto bytes = vst3PresetOf (module, preset);

        if (!file.replaceWithData (bytes.data(), bytes.size()))
            throw HostError ("cannot write " + file.getFullPathName().toStdString());
    }
}

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const std::vector<std::string> arguments (argv + 1, argv + argc);

    try
    {
        if (arguments.size() == 3 && arguments[0] == "vst3")
        {
            writeVst3Presets (arguments[1], juce::File::getCurrentWorkingDirectory().getChildFile (arguments[2]));
            return 0;
        }

        if (arguments.size() == 2 && arguments[0] == "lv2")
        {
            morvelt::presets::writeLv2Presets (
                juce::File::getCurrentWorkingDirectory().getChildFile (arguments[1]).getFullPathName().toStdString());
            return 0;
        }

        std::cerr << usage;
        return 2;
    }
    catch (const std::exception& error)
    {
        std::cerr << "morvelt-factory-presets: " << error.what() << "\n";
        return 1;
    }
}
