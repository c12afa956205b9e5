// morvelt-factory-presets: makes the factory presets of FactoryPresets.h into the files that hosts
// of each format find, from the built bundle loaded as such a host loads it, so that every
// preset holds exactly the state the plug-in itself gives for the preset's values.

#include "FactoryPresets.h"
#include "PluginHost.h"
#include "Vst3Host.h"

#include <algorithm>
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

//==============================================================================
// The key under which the framework's LV2 client stores the processor's state, as text.
const std::string lv2StateKey = MORVELT_LV2_URI ":StateString";

std::string lv2PresetUriOf (const FactoryPreset& preset)
{
    return MORVELT_LV2_URI "/presets/" +
           juce::String (preset.name).toLowerCase().replaceCharacter (' ', '-').toStdString();
}

std::string turtleString (const std::string& text)
{
    return "\"" + juce::String (text).replace ("\\", "\\\\").replace ("\"", "\\\"").toStdString() + "\"";
}

// The state text the plug-in stores for the preset's values, as an LV2 host saves it.
std::string lv2StateOf (const std::string& bundle, const FactoryPreset& preset)
{
    const auto plugin = loadPlugin (bundle, Format::lv2);
    for (const auto& [stringId, text] : morvelt::presets::settingsOf (preset))
        plugin->set (stringId, text);

    // The values reach the plug-in with the next block, as a host's do.
    std::vector<std::vector<float>> silence (2, std::vector<float> (1));
    plugin->start (48000.0, 512, 2);
    plugin->processInBlocks (silence, 512);

    const auto state = plugin->getState();
    return std::string (state.begin(), std::find (state.begin(), state.end(), 0));
}

const char* const turtlePrefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                                   "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                   "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                   "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                   "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                   "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";

// What a host reads to list a preset: the preset, the plug-in it is for and its name.
std::string presetHeadOf (const FactoryPreset& preset)
{
    return "<" + lv2PresetUriOf (preset) + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" MORVELT_LV2_URI "> ;\n" +
           "\trdfs:label " + turtleString (preset.name) + " ;\n";
}

// The manifest lists each preset; a host loads the file it points to before applying it.
std::string manifestEntryOf (const FactoryPreset& preset)
{
    return presetHeadOf (preset) + "\trdfs:seeAlso <presets.ttl> .\n";
}

std::string presetDescriptionOf (const std::string& bundle, const FactoryPreset& preset)
{
    return presetHeadOf (preset) + "\trdfs:comment " + turtleString (preset.description) +
           " ;\n\tstate:state [\n\t\t<" + lv2StateKey + "> " + turtleString (lv2StateOf (bundle, preset)) + "\n\t] .\n";
}

// The framework lists one preset per program; with its single unnamed program, that is an
// entry without a name that changes nothing, so the manifest lists the factory presets instead.
// The framework separates its statements by blank lines.
std::string manifestWithFactoryPresets (const std::string& manifest)
{
    std::string result;
    for (size_t start = 0; start < manifest.size();)
    {
        const auto end = std::min (manifest.find ("\n\n", start), manifest.size());
        const auto block = juce::String (manifest.substr (start, end - start)).trim();
        if (block.isNotEmpty() && !block.contains ("a pset:Preset"))
            result += block.toStdString() + "\n\n";
        start = end + 2;
    }

    for (const auto& preset : morvelt::presets::factoryPresets)
        result += manifestEntryOf (preset) + "\n";
    return result;
}

void writeText (const juce::File& file, const std::string& text)
{
    if (!file.replaceWithText (text, false, false, "\n"))
        throw HostError ("cannot write " + file.getFullPathName().toStdString());
}

void writeLv2Presets (const std::string& bundle)
{
    std::string presets = turtlePrefixes;
    for (const auto& preset : morvelt::presets::factoryPresets)
        presets += presetDescriptionOf (bundle, preset) + "\n";

    // The state's key, declared as the state schema asks.
    presets += "<" + lv2StateKey +
               ">\n"
               "\ta rdf:Property ;\n"
               "\trdfs:label \"State\" ;\n"
               "\trdfs:range atom:String .\n";

    const juce::File folder (bundle);
    const auto manifest = folder.getChildFile ("manifest.ttl");
    writeText (folder.getChildFile ("presets.ttl"), presets);
    writeText (manifest, manifestWithFactoryPresets (manifest.loadFileAsString().toStdString()));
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
            writeLv2Presets (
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
