// The factory presets inside the LV2 bundle: presets.ttl, with each preset's port values and the
// plug-in's state, listed in the bundle's manifest.

#include "Lv2FactoryPresets.h"

#include "FactoryPresets.h"
#include "HostError.h"
#include "Lv2Host.h"

#include <algorithm>
#include <charconv>

namespace morvelt::presets
{
namespace
{
using namespace morvelt::host;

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

// What an LV2 host saves of the plug-in with the preset's values: the state text the plug-in
// stores, and the values of the parameters' ports, as the plug-in holds them once it took them.
struct Lv2PresetContent
{
    std::string state;
    std::map<std::string, float> values;
};

Lv2PresetContent lv2ContentOf (const Lv2Bundle& bundle, const FactoryPreset& preset)
{
    Lv2Instance instance (bundle, 48000.0, 512);
    for (const auto& [stringId, text] : settingsOf (preset))
        instance.setValue (stringId, lv2ValueOf (bundle.parameter (stringId), text));

    // The plug-in takes the ports' values with a run, as from a host.
    instance.runEmptyBlock();

    for (const auto& property : instance.saveState())
        if (property.key == lv2StateKey)
            return { std::string (property.value.begin(), std::find (property.value.begin(), property.value.end(), 0)),
                     instance.heldValues() };

    throw HostError ("the plug-in saved no " + lv2StateKey);
}

// A port value as a Turtle decimal, which hosts read as a float (a number without a point would be
// an integer): the shortest that reads back as the same float.
std::string turtleNumber (float value)
{
    char text[32];
    const auto end = std::to_chars (std::begin (text), std::end (text), value).ptr;
    const std::string number (text, end);
    return number.find_first_of (".e") == std::string::npos ? number + ".0" : number;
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

// Hosts that apply presets by ports (most) take the port values; the plug-in's state carries the
// same values for hosts that restore it.
std::string presetDescriptionOf (const Lv2Bundle& bundle, const FactoryPreset& preset)
{
    const auto content = lv2ContentOf (bundle, preset);
    std::string ports;
    for (const auto& parameter : bundle.parameters())
        ports += std::string (ports.empty() ? "" : " , ") + "[\n\t\tlv2:symbol " + turtleString (parameter.symbol) +
                 " ;\n\t\tpset:value " + turtleNumber (content.values.at (parameter.symbol)) + "\n\t]";

    return presetHeadOf (preset) + "\trdfs:comment " + turtleString (preset.description) + " ;\n\tlv2:port " + ports +
           " ;\n\tstate:state [\n\t\t<" + lv2StateKey + "> " + turtleString (content.state) + "\n\t] .\n";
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

    for (const auto& preset : factoryPresets)
        result += manifestEntryOf (preset) + "\n";
    return result;
}

void writeText (const juce::File& file, const std::string& text)
{
    if (!file.replaceWithText (text, false, false, "\n"))
        throw HostError ("cannot write " + file.getFullPathName().toStdString());
}

} // namespace

void writeLv2Presets (const std::string& bundlePath)
{
    const Lv2Bundle bundle (bundlePath);
    std::string presets = turtlePrefixes;
    for (const auto& preset : factoryPresets)
        presets += presetDescriptionOf (bundle, preset) + "\n";

    // The state's key, declared as the state schema asks.
    presets += "<" + lv2StateKey +
               ">\n"
               "\ta rdf:Property ;\n"
               "\trdfs:label \"State\" ;\n"
               "\trdfs:range atom:String .\n";

    const juce::File folder (bundlePath);
    const auto manifest = folder.getChildFile ("manifest.ttl");
    writeText (folder.getChildFile ("presets.ttl"), presets);
    writeText (manifest, manifestWithFactoryPresets (manifest.loadFileAsString().toStdString()));
}
} // namespace morvelt::presets
