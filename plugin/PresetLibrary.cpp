/*
 * Turns presets, both factory ones and the user's files, into lists of parameter values, and
 * applies, compares and saves them. Reading a preset and applying it are separate steps: read()
 * checks the whole file and returns either settings or a message, and only apply() changes the
 * processor. Saving goes the other way, from the processor's state through the file format to
 * disk. Methods that can fail for the user return text to show, and an empty text from them means
 * success.
 */
#include "PresetLibrary.h"

#include "PresetFile.h"
#include "PresetFolder.h"
#include "StateGuard.h"

namespace
{
// A preset of ours is a few hundred bytes; anything far larger is no preset of ours and is not
// read into memory whole.
constexpr juce::int64 largestPresetFile = 1 << 20;
constexpr int longestName = 100;

// Windows reserves these names with any extension and in any case, so only the part before the
// first dot counts: "con.lead" is refused, "Console" is not.
bool isReservedOnWindows (const juce::String& name)
{
    static const juce::StringArray devices{ "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                            "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                            "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    return devices.contains (name.upToFirstOccurrenceOf (".", false, false).trimEnd(), true);
}

bool containsControlCharacters (const juce::String& name)
{
    for (const auto c : name)
        if (c < 32 || c == 127)
            return true;
    return false;
}

// Completes a sentence that begins with the file's path, so the reason must start with a verb and
// have no full stop.
juce::String refusal (const juce::File& file, const juce::String& why)
{
    return "\"" + file.getFullPathName() + "\" " + why + ". Nothing was changed.";
}
} // namespace

VantrelPresetLibrary::VantrelPresetLibrary (VantrelAudioProcessor& p, juce::File folder)
    : processor (p), userFolder (std::move (folder))
{
}

juce::File VantrelPresetLibrary::defaultUserFolder()
{
    return userPresetRoot().getChildFile (JucePlugin_Manufacturer).getChildFile (JucePlugin_Name);
}

juce::RangedAudioParameter* VantrelPresetLibrary::parameterWithId (const juce::String& id) const
{
    return processor.apvts.getParameter (id);
}

VantrelPresetLibrary::Settings
VantrelPresetLibrary::factorySettings (const morvelt::presets::FactoryPreset& preset) const
{
    // The value a host's own control gives for the text, as the render tool sets it.
    Settings settings;
    // Each ID must be one the processor declares, because the parameter found is used without a
    // further test in release builds.
    for (const auto& [id, text] : morvelt::presets::settingsOf (preset))
    {
        auto* parameter = parameterWithId (id);
        jassert (parameter != nullptr);
        settings.push_back ({ parameter, parameter->getValueForText (text) });
    }
    return settings;
}

// Compares in the parameters' own units, after rounding to their steps, so that tiny differences
// between 0 to 1 values do not count. Frequencies of 399.8 and 400.2 Hz both count as 400. An
// empty list is held by any state.
bool VantrelPresetLibrary::holds (const Settings& settings) const
{
    return std::all_of (settings.begin(), settings.end(),
                        [] (const Setting& setting)
                        {
                            const auto& parameter = *setting.parameter;
                            return parameter.convertFrom0to1 (parameter.getValue()) ==
                                   parameter.convertFrom0to1 (setting.normalisedValue);
                        });
}

void VantrelPresetLibrary::apply (const Settings& settings) const
{
    for (const auto& setting : settings)
    {
        // Hosts record automation between these two calls, so each change is wrapped as if the
        // user had moved the control.
        setting.parameter->beginChangeGesture();
        setting.parameter->setValueNotifyingHost (setting.normalisedValue);
        setting.parameter->endChangeGesture();
    }
}

juce::Array<juce::File> VantrelPresetLibrary::userPresets() const
{
    // Subfolders are not searched, and a folder that does not exist yet gives an empty list.
    auto files = userFolder.findChildFiles (juce::File::findFiles, false, "*.vstpreset");
    // Natural order compares numbers by value, so "Lead 2" comes before "Lead 10".
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension()) < 0; });
    return files;
}

VantrelPresetLibrary::Loaded VantrelPresetLibrary::read (const juce::File& presetFile) const
{
    // The size is checked before loading. A missing file has size 0, passes here and is refused by
    // the next test.
    if (presetFile.getSize() > largestPresetFile)
        return { {}, refusal (presetFile, "is too large to be a Morvelt preset") };

    juce::MemoryBlock bytes;
    if (!presetFile.existsAsFile() || !presetFile.loadFileAsData (bytes))
        return { {}, refusal (presetFile, "cannot be read") };

    const auto contents = VantrelPresetFile::read (bytes);
    if (!contents.componentState)
        return { {}, refusal (presetFile, contents.problem) };

    const auto& state = *contents.componentState;
    const auto damaged = refusal (presetFile, "holds a damaged state");
    if (!isSafeToParse (state.getData(), (int)state.getSize()))
        return { {}, damaged };

    // The framework's trailer still follows the XML in these bytes. It does no harm, because the
    // binary form records the length of its text and parsing stops there.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
    if (xml == nullptr || !xml->hasTagName (processor.apvts.state.getType().toString()))
        return { {}, damaged };

    // Parameters the state does not name keep their values, as when a host restores a state.
    Settings settings;
    for (const auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        auto* parameter = parameterWithId (child->getStringAttribute ("id"));
        // IDs this plug-in does not have are skipped and do not count as damage.
        if (parameter == nullptr)
            continue;

        const auto text = child->getStringAttribute ("value").trim();
        const auto value = text.getDoubleValue();
        // Text such as "abc" would read as 0, so other characters are refused first, and "1e999"
        // fails as infinite. A single bad value refuses the whole preset, so none is ever half
        // applied.
        if (!text.containsOnly ("0123456789.-+eE") || text.isEmpty() || !std::isfinite (value))
            return { {}, damaged };

        // Values outside the range move to its nearest end: a drive of 80 becomes 50, which is 1
        // as a normalised value.
        settings.push_back ({ parameter, parameter->convertTo0to1 ((float)value) });
    }
    return { settings, {} };
}

// Returns the first problem found, or an empty text if the name can be used. The rules are the
// same on every platform, so a preset saved on one can be copied to another.
juce::String VantrelPresetLibrary::problemWithName (const juce::String& name)
{
    if (name.trim().isEmpty())
        return "A preset needs a name.";
    if (name.length() > longestName)
        return "A preset's name can have at most " + juce::String (longestName) + " characters.";
    if (name.containsAnyOf ("<>:\"/\\|?*") || containsControlCharacters (name))
        return "A preset's name cannot contain any of < > : \" / \\ | ? * or control characters.";
    if (name != name.trim() || name.endsWithChar ('.'))
        return "A preset's name cannot start or end with a space, nor end with a dot.";
    if (isReservedOnWindows (name))
        return "\"" + name + "\" is a name that Windows keeps for a device; choose another.";
    return {};
}

juce::File VantrelPresetLibrary::userPresetFile (const juce::String& name) const
{
    // The extension is appended, not substituted, so "Lead 1.5" keeps its ".5". Names should have
    // passed problemWithName() first, since a slash would lead to another folder.
    return userFolder.getChildFile (name + ".vstpreset");
}

juce::String VantrelPresetLibrary::save (const juce::File& presetFile) const
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // The name stored inside the file comes from the file's own name, so the two agree when it is
    // saved.
    const auto bytes = VantrelPresetFile::write (state, presetFile.getFileNameWithoutExtension());

    // The folder is created on first use, and one that exists already counts as success. The data
    // goes to a temporary file that then replaces the old one, so a failed write does not leave a
    // half-written preset.
    if (!presetFile.getParentDirectory().createDirectory() ||
        !presetFile.replaceWithData (bytes.getData(), bytes.getSize()))
        return "The preset could not be written to \"" + presetFile.getFullPathName() + "\".";
    return {};
}
