/*
 * Does the format-independent work behind a plug-in: finds a bundle, picks its adapter, and checks
 * what callers pass before a format's own code sees it. When no bundle is given, a list of places
 * is built and the first existing folder is taken. Parameter names and values go through find and
 * set, and only accepted ones reach the virtual setValue. Whole signals are cut into blocks for
 * the virtual process.
 */
#include "PluginHost.h"

#include "Platform.h"
#include "PluginAdapters.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <filesystem>

namespace morvelt::host
{
namespace
{
// Drops spaces, underscores and hyphens and lowers the case, so "Out Gain", "out_gain" and
// "OUT-GAIN" all become "outgain".
juce::String simplified (const std::string& text)
{
    return juce::String (text).removeCharacters (" _-").toLowerCase();
}

std::string joined (const std::vector<std::string>& texts)
{
    std::string result;
    for (const auto& text : texts)
        result += (result.empty() ? "" : ", ") + text;
    return result;
}
} // namespace

//==============================================================================
std::string nameOf (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

Format formatNamed (const std::string& name)
{
    for (const auto format : { Format::vst3, Format::lv2 })
        if (juce::String (name).equalsIgnoreCase (juce::String (nameOf (format))))
            return format;

    throw HostError ("the formats are VST3 and LV2, not \"" + name + "\"");
}

Format formatOfBundle (const std::string& bundlePath)
{
    // A path that ends in a slash has an empty file name and so no extension; trimming lets
    // "Morvelt.vst3/" count as VST3.
    const auto folder = juce::String (bundlePath).trimCharactersAtEnd ("/").toStdString();
    const auto extension = juce::String (std::filesystem::path (folder).extension().string());

    for (const auto format : { Format::vst3, Format::lv2 })
        if (extension.equalsIgnoreCase ("." + juce::String (nameOf (format))))
            return format;

    throw HostError (bundlePath + " is neither a .vst3 nor a .lv2 bundle");
}

std::string builtBundle (Format format)
{
    return format == Format::vst3 ? builtVst3Bundle() : builtLv2Bundle();
}

std::vector<Format> builtFormats()
{
    if (buildsLv2())
        return { Format::vst3, Format::lv2 };
    return { Format::vst3 };
}

std::vector<std::string> bundleSearchPath (Format format)
{
    const auto folder = juce::String (nameOf (format)).toLowerCase();
    const auto bundle = "Morvelt." + folder;
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    // For a program at /opt/m/bin/tool and VST3 this gives /opt/m/lib/vst3/Morvelt.vst3.
    std::vector<std::string> path{ program.getParentDirectory()
                                       .getSiblingFile ("lib")
                                       .getChildFile (folder)
                                       .getChildFile (bundle)
                                       .getFullPathName()
                                       .toStdString() };

    // A copy installed or unpacked elsewhere never falls back on the tree it was built in.
    if (program.isAChildOf (juce::File (MORVELT_BUILD_TREE)))
        path.push_back (builtBundle (format));

    for (const auto& hostFolder : platform::hostBundleFolders (folder))
        path.push_back (hostFolder.getChildFile (bundle).getFullPathName().toStdString());

    return path;
}

std::string findBundle (Format format)
{
    const auto candidates = bundleSearchPath (format);

    // The order of the list decides: the first folder that exists wins, whatever it holds.
    for (const auto& candidate : candidates)
        if (std::filesystem::is_directory (candidate))
            return candidate;

    std::string places;
    for (const auto& candidate : candidates)
        places += "\n  " + candidate;

    throw HostError ("found no Morvelt " + nameOf (format) + " bundle; looked in:" + places);
}

// The first match in the order of parameters() wins, by string ID or by simplified title. The
// result refers into that list, so it lasts only as long as the list does.
const ParameterDescription& Plugin::find (const std::string& key) const
{
    for (const auto& parameter : parameters())
        if (isNamed (parameter, key) || simplified (parameter.title) == simplified (key))
            return parameter;

    std::string titles;
    for (const auto& parameter : parameters())
        titles += "\n  " + parameter.title;

    throw ParameterError ("unknown parameter \"" + key + "\"; the parameters are:" + titles);
}

void Plugin::set (const std::string& key, const std::string& text)
{
    const auto& parameter = find (key);

    if (!parameter.choices.empty())
    {
        // Passes on the choice's own spelling, so "tube screamer" reaches setValue as "Tube
        // Screamer".
        for (const auto& choice : parameter.choices)
            if (juce::String (choice).equalsIgnoreCase (juce::String (text)))
                return setValue (parameter, choice);

        throw ParameterError ("\"" + text + "\" is not a choice of " + parameter.title + " (" +
                              joined (parameter.choices) + ")");
    }

    char* end = nullptr;
    const auto number = std::strtod (text.c_str(), &end);
    // The whole text must be a finite number: "350" passes, while an empty text, "350 Hz" and
    // "inf" throw. The range is not checked here.
    if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite (number))
        throw ParameterError ("\"" + text + "\" is not a number for " + parameter.title);

    setValue (parameter, text);
}

void Plugin::processInBlocks (std::vector<std::vector<float>>& channels, int blockSize)
{
    // The first channel sets the length, so the others must be at least as long. The block size
    // must be above zero, or the loop would not advance.
    const auto total = channels.empty() ? 0 : (int)channels.front().size();
    std::vector<std::vector<float>> dry (channels.size());

    for (int first = 0; first < total; first += blockSize)
    {
        // The last block takes what is left: 1000 samples in blocks of 512 go out as 512 and 488.
        const auto length = std::min (blockSize, total - first);
        std::vector<const float*> inputs;
        std::vector<float*> outputs;

        for (size_t c = 0; c < channels.size(); ++c)
        {
            // The output is written over these same samples, so the plug-in reads its input from a
            // copy.
            dry[c].assign (channels[c].begin() + first, channels[c].begin() + first + length);
            inputs.push_back (dry[c].data());
            outputs.push_back (channels[c].data() + first);
        }

        process (inputs, outputs, length);
    }
}

std::unique_ptr<Plugin> loadPlugin (const std::string& bundlePath, Format format)
{
    return format == Format::vst3 ? makeVst3Plugin (bundlePath) : makeLv2Plugin (bundlePath);
}

std::unique_ptr<Plugin> loadPlugin (const std::string& bundlePath)
{
    return loadPlugin (bundlePath, formatOfBundle (bundlePath));
}

} // namespace morvelt::host
