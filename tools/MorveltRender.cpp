// morvelt-render: runs the built Morvelt.vst3 or Morvelt.lv2 over audio files, loaded as a DAW
// of that format loads it.

#include "FactoryPresets.h"
#include "PluginHost.h"
#include "render/AudioInputs.h"
#include "render/DemoPhrase.h"
#include "render/Levels.h"
#include "render/ParameterTable.h"
#include "render/RenderLoop.h"
#include "render/RenderOptions.h"
#include "render/WavOutput.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <iostream>

namespace
{
using namespace morvelt::host;
using namespace morvelt::render;
using morvelt::presets::factoryPresets;

Bytes readBytes (const std::string& path)
{
    juce::MemoryBlock block;
    if (!juce::File::getCurrentWorkingDirectory().getChildFile (path).loadFileAsData (block))
        throw std::runtime_error ("cannot read the state file " + path);
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// The bytes go to a temporary file that replaces the target only once it is written in full, so a
// failed write leaves an earlier state file as it was.
void writeBytes (const std::string& path, const Bytes& bytes)
{
    const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    const juce::TemporaryFile temporary (target);
    if (!temporary.getFile().replaceWithData (bytes.data(), bytes.size()) ||
        !temporary.overwriteTargetFileWithTemporary())
        throw std::runtime_error ("cannot write the state file " + path);
}

// Puts the result beside the input: takes/drums.flac becomes takes/drums-morvelt.wav. The
// extension is dropped, so drums.wav and drums.flac in one folder share the same default output.
std::string defaultOutputFor (const std::string& input)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (input));
    return file.getSiblingFile (file.getFileNameWithoutExtension() + "-morvelt.wav").getFullPathName().toStdString();
}

// Adds the hint about --plugin to the host's own message, since this search runs only when no path
// was given.
std::string defaultBundle (Format format)
{
    try
    {
        return findBundle (format);
    }
    catch (const HostError& error)
    {
        throw std::runtime_error (std::string (error.what()) + "\n(name one with --plugin PATH)");
    }
}

void printPresets (std::ostream& out)
{
    std::size_t width = 0;
    for (const auto& preset : factoryPresets)
        width = std::max (width, std::string_view (preset.name).size());

    // Pads each name to the longest plus two spaces: with a longest name of 10 characters, one of
    // 4 gets 8 spaces. The subtraction cannot wrap below zero, because width is the maximum over
    // the same list.
    for (const auto& preset : factoryPresets)
        out << preset.name << std::string (width + 2 - std::string_view (preset.name).size(), ' ') << preset.description
            << "\n";
}

// What the parameters are set to before the tool's --set: the preset, or for the demo phrase
// without one the demo setting.
std::vector<std::pair<std::string, std::string>> startingSettings (const Options& options, bool isDemo)
{
    // A chosen preset replaces the demo setting altogether; the two are not mixed.
    if (options.preset != nullptr)
        return morvelt::presets::settingsOf (*options.preset);
    return isDemo ? demoSetting : std::vector<std::pair<std::string, std::string>>{};
}

// The order of the steps is the order of precedence: the saved state, then the preset or demo
// setting, then --set, then bypass. Moving setState further down would let the file overwrite what
// the command line asked for.
int run (const Options& options)
{
    // Comes before any bundle is looked for, so the presets can be listed without a built plug-in.
    if (options.listPresets)
    {
        printPresets (std::cout);
        return 0;
    }

    // Without --plugin the format falls back to VST3; with it, the bundle's path decides unless a
    // format was given.
    const auto format =
        options.format.value_or (options.plugin.empty() ? Format::vst3 : formatOfBundle (options.plugin));
    const auto plugin = loadPlugin (options.plugin.empty() ? defaultBundle (format) : options.plugin, format);
    const ParameterTable parameters (*plugin);

    if (!options.statePath.empty() && !plugin->setState (readBytes (options.statePath)))
        throw std::runtime_error ("the plug-in refused the state in " + options.statePath);

    // Without an input the demo phrase is rendered, but not for --list, which would otherwise show
    // the demo setting as if it were the plug-in's values.
    const auto isDemo = options.input.empty() && !options.list;
    auto settings = startingSettings (options, isDemo);
    // Appended at the end, so that for a parameter named in both lists the --set text is applied
    // last.
    settings.insert (settings.end(), options.settings.begin(), options.settings.end());

    for (const auto& [key, text] : settings)
        parameters.set (key, text);

    // The flag only turns bypass on; without it nothing here touches bypass.
    if (options.bypass)
        plugin->setBypass (true);

    // Placed after the settings, so the table shows their effect. It returns before any audio or
    // state file is written.
    if (options.list)
    {
        parameters.print (std::cout);
        return 0;
    }

    const auto output = !options.output.empty() ? options.output
                        : isDemo                ? std::string ("morvelt-demo.wav")
                                                : defaultOutputFor (options.input);

    std::unique_ptr<AudioInput> input;

    if (isDemo)
    {
        auto demo = synthesiseDemo();
        // The dry copy lies beside the output under a matching name: morvelt-demo.wav gives
        // morvelt-demo-dry.wav.
        const auto dryPath = juce::File::getCurrentWorkingDirectory()
                                 .getChildFile (output)
                                 .getSiblingFile (juce::File (output).getFileNameWithoutExtension() + "-dry.wav")
                                 .getFullPathName()
                                 .toStdString();
        WavOutput dry (dryPath, demoSampleRate, demo.getNumChannels(), options.floatOutput);
        dry.write (demo, demo.getNumSamples());
        dry.commit();
        std::cout << "dry demo:       " << dryPath << "\n";
        // The buffer is moved away here, so the dry file has to be written before this.
        input = std::make_unique<MemoryInput> (std::move (demo), demoSampleRate);
    }
    else
    {
        input = std::make_unique<FileInput> (options.input);
    }

    Levels in, out;
    WavOutput wet (output, input->sampleRate(), input->numChannels(), options.floatOutput);
    // The clock covers render() alone: loading the plug-in, making the demo and committing the
    // file do not count towards the speed.
    const auto started = std::chrono::steady_clock::now();
    render (*plugin, *input, wet, options.blockSize, in, out);
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    wet.commit();

    // An integer file cannot hold samples beyond full scale, while a float file keeps them, so
    // only the former gets the warning.
    if (!options.floatOutput)
        warnAboutClipping (output, out);

    // Taken after the render, when the plug-in has already processed audio with the settings.
    if (!options.saveStatePath.empty())
        writeBytes (options.saveStatePath, plugin->getState());

    const auto duration = (double)input->length() / input->sampleRate();
    // The speed is audio time over render time: 10 s rendered in 0.05 s prints 200x. A measured
    // time of zero prints 0x instead of dividing by it.
    std::cout << (isDemo ? "processed demo: " : "written: ") << wet.fullPath() << "\n"
              << juce::String (duration, 2) << " s; in " << in.describe() << "; out " << out.describe() << "; "
              << std::lround (seconds > 0.0 ? duration / seconds : 0.0) << "x realtime\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared outside the try block, so JUCE outlives the plug-in, which is destroyed when run
    // returns or throws.
    const juce::ScopedJuceInitialiser_GUI framework;

    try
    {
        return run (parseOptions (argc, argv));
    }
    catch (const UsageError& error)
    {
        // A UsageError, from the parsing or from run, ends with code 2 and points to the help;
        // other exceptions end with 1.
        std::cerr << "morvelt-render: " << error.what() << "\n(see morvelt-render --help)\n";
        return 2;
    }
    catch (const std::exception& error)
    {
        std::cerr << "morvelt-render: " << error.what() << "\n";
        return 1;
    }
}
