// morvelt-render: runs the built Morvelt.vst3 or Morvelt.lv2 over audio files, loaded as a DAW
// of that format loads it.

#include "FactoryPresets.h"
#include "Platform.h"
#include "PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>

namespace
{
using namespace morvelt::host;

constexpr double demoSampleRate = 48000.0;

struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct Options
{
    std::string input, output, statePath, saveStatePath, plugin;
    std::optional<Format> format;
    const morvelt::presets::FactoryPreset* preset = nullptr;
    std::vector<std::pair<std::string, std::string>> settings;
    bool bypass = false, list = false, listPresets = false, floatOutput = false;
    int blockSize = 512;
};

using morvelt::presets::factoryPresets;
using morvelt::presets::parameterIds;

const char* const usage =
    R"(Usage: morvelt-render [IN] [-o OUT] [--set ID=VALUE]... [options]

Processes IN (WAV, AIFF or FLAC, mono or stereo) with the Morvelt plug-in and writes
OUT as WAV at the input's rate and channel count, block by block, so files of any length
render in little memory. Without IN it renders a built-in demo phrase and writes both the
dry and the processed file.

  -o, --output FILE    where to write (default: IN with "-morvelt" added, or morvelt-demo.wav)
  --set ID=VALUE       set a parameter by its ID (freq1, q1, type1, drive1, mix1, freq2, q2,
                       type2, drive2, mix2, outputGain) or its title, to a value in its own
                       units or a curve name: --set drive1=20 --set type1="Tube Screamer"
  --preset NAME        start from a factory preset (any letter case; see --list-presets);
                       --set adjusts it, and for the demo phrase it replaces the demo setting
  --state FILE         load a saved plug-in state first (--preset and --set apply after it)
  --save-state FILE    write the plug-in state after processing
  --bypass             process with the plug-in's bypass on
  --block N            host block size in samples (default 512)
  --float              write 32-bit float samples instead of 24-bit integers; they never clip
  --format FORMAT      the plug-in format to load: vst3 (the default) or lv2
  --plugin PATH        the .vst3 or .lv2 bundle to load, its format told by its name (default:
                       the installed one of the format, or the one built with this tool)
  --list               print every parameter with its range, default and current value
  --list-presets       print the factory presets' names, each with what it is for
  --version            print the version
  -h, --help           print this help

A 24-bit file cannot hold samples beyond full scale: they are written at full scale, and the
tool says how many clipped.
)";

//==============================================================================
std::string requireValue (int& index, int argc, char** argv)
{
    if (index + 1 >= argc)
        throw UsageError (std::string (argv[index]) + " needs a value");
    return argv[++index];
}

int parseBlockSize (const std::string& text)
{
    char* end = nullptr;
    const auto value = std::strtol (text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 1 || value > 65536)
        throw UsageError ("--block takes a whole number of samples from 1 to 65536, not \"" + text + "\"");
    return (int)value;
}

const morvelt::presets::FactoryPreset* parsePreset (const std::string& name)
{
    if (const auto* preset = morvelt::presets::findFactoryPreset (name))
        return preset;

    std::string names;
    for (const auto& preset : factoryPresets)
        names += "\n  " + std::string (preset.name);
    throw UsageError ("no factory preset is named \"" + name + "\"; the presets are:" + names);
}

Format parseFormat (const std::string& text)
{
    try
    {
        return formatNamed (text);
    }
    catch (const HostError& error)
    {
        throw UsageError (std::string ("--format: ") + error.what());
    }
}

Options parseOptions (int argc, char** argv)
{
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        if (arg == "-h" || arg == "--help")
        {
            std::cout << usage;
            std::exit (0);
        }

        if (arg == "--version")
        {
            std::cout << "morvelt-render " MORVELT_VERSION "\n";
            std::exit (0);
        }

        if (arg == "-o" || arg == "--output")
            options.output = requireValue (i, argc, argv);
        else if (arg == "--set")
        {
            const auto setting = requireValue (i, argc, argv);
            const auto equals = setting.find ('=');
            if (equals == std::string::npos || equals == 0)
                throw UsageError ("--set takes ID=VALUE, not \"" + setting + "\"");
            options.settings.emplace_back (setting.substr (0, equals), setting.substr (equals + 1));
        }
        else if (arg == "--preset")
            options.preset = parsePreset (requireValue (i, argc, argv));
        else if (arg == "--state")
            options.statePath = requireValue (i, argc, argv);
        else if (arg == "--save-state")
            options.saveStatePath = requireValue (i, argc, argv);
        else if (arg == "--plugin")
            options.plugin = requireValue (i, argc, argv);
        else if (arg == "--format")
            options.format = parseFormat (requireValue (i, argc, argv));
        else if (arg == "--block")
            options.blockSize = parseBlockSize (requireValue (i, argc, argv));
        else if (arg == "--bypass")
            options.bypass = true;
        else if (arg == "--float")
            options.floatOutput = true;
        else if (arg == "--list")
            options.list = true;
        else if (arg == "--list-presets")
            options.listPresets = true;
        else if (arg.rfind ("-", 0) == 0 && arg.size() > 1)
            throw UsageError ("unknown option " + arg);
        else if (options.input.empty())
            options.input = arg;
        else
            throw UsageError ("only one input file, please (got \"" + options.input + "\" and \"" + arg + "\")");
    }

    return options;
}

//==============================================================================
// Parameters as the host sees them, addressed by the plug-in's string IDs or titles.
class ParameterTable
{
public:
    explicit ParameterTable (Plugin& pluginIn) : plugin (pluginIn) {}

    const ParameterDescription& find (const std::string& key) const
    {
        try
        {
            return plugin.find (key);
        }
        catch (const ParameterError&)
        {
            std::string valid;
            for (const auto* id : parameterIds)
                valid += "\n  " + std::string (id) + " (" + plugin.find (id).title + ")";

            throw UsageError ("unknown parameter \"" + key + "\"; the parameters are:" + valid);
        }
    }

    // Sets a value in the parameter's units, or a choice name, and says when the plug-in clamps it.
    void set (const std::string& key, const std::string& text) const
    {
        const auto& parameter = find (key);

        try
        {
            plugin.set (key, text);
        }
        catch (const ParameterError& error)
        {
            throw UsageError (error.what());
        }

        if (!parameter.choices.empty())
            return;

        const auto number = std::stod (text);
        if (number < parameter.minimum || number > parameter.maximum)
            std::cerr << parameter.title << ": " << text << " lies outside " << parameter.minimum << " to "
                      << parameter.maximum << "; the plug-in clamps it to "
                      << (number < parameter.minimum ? parameter.minimumText : parameter.maximumText) << "\n";
    }

    // In the order a VST3 host lists them; LV2 keeps no order among a plug-in's parameters.
    void print (std::ostream& out) const
    {
        for (const auto* id : parameterIds)
        {
            const auto& parameter = plugin.find (id);
            out << parameter.title << " (" << nameOf (plugin.format()) << " " << parameter.hostId << "): ";
            if (!parameter.choices.empty())
                out << choicesOf (parameter);
            else
                out << parameter.minimumText << " to " << parameter.maximumText;
            out << ", default " << parameter.defaultText << ", now " << plugin.currentText (parameter.title) << "\n";
        }
    }

private:
    static std::string choicesOf (const ParameterDescription& parameter)
    {
        std::string choices;
        for (const auto& choice : parameter.choices)
            choices += (choices.empty() ? "" : ", ") + choice;
        return choices;
    }

    Plugin& plugin;
};

//==============================================================================
// Where the audio comes from: a file, read block by block, or the demo phrase held in memory.
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    virtual int numChannels() const = 0;
    virtual double sampleRate() const = 0;
    virtual std::int64_t length() const = 0;

    // Fills the first numSamples samples of every channel of the block from the given position.
    virtual void read (juce::AudioBuffer<float>& block, std::int64_t position, int numSamples) = 0;
};

// The framework's readers refuse a header that claims samples they cannot read, and say why in
// the framework's log; this keeps what they say while a file is being opened.
class RefusalReasons final : public juce::Logger
{
public:
    RefusalReasons() { juce::Logger::setCurrentLogger (this); }
    ~RefusalReasons() override { juce::Logger::setCurrentLogger (nullptr); }

    std::string text;

private:
    void logMessage (const juce::String& message) override
    {
        text += (text.empty() ? "" : "; ") + message.toStdString();
    }
};

class FileInput final : public AudioInput
{
public:
    explicit FileInput (const std::string& pathIn) : path (pathIn)
    {
        const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
        if (!file.existsAsFile())
            throw std::runtime_error ("cannot read " + path + ": no such file");

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        RefusalReasons reasons;
        reader.reset (formats.createReaderFor (file));

        if (reader == nullptr && !reasons.text.empty())
            throw std::runtime_error ("cannot read " + path + ": its header claims a format this tool cannot read (" +
                                      reasons.text + ")");
        if (reader == nullptr)
            throw std::runtime_error ("cannot read " + path + ": not a WAV, AIFF or FLAC file");

        if (reader->numChannels < 1 || reader->numChannels > 2)
            throw std::runtime_error (path + " has " + std::to_string (reader->numChannels) +
                                      " channels; Morvelt processes mono or stereo");
    }

    int numChannels() const override { return (int)reader->numChannels; }
    double sampleRate() const override { return reader->sampleRate; }
    std::int64_t length() const override { return reader->lengthInSamples; }

    void read (juce::AudioBuffer<float>& block, std::int64_t position, int numSamples) override
    {
        if (!reader->read (&block, 0, numSamples, position, true, true))
            throw std::runtime_error ("cannot read " + path + ": the file ends early or is damaged (near " +
                                      secondsOf (position) + " s of " + secondsOf (length()) + " s)");
    }

private:
    std::string secondsOf (std::int64_t samples) const
    {
        return juce::String ((double)samples / reader->sampleRate, 1).toStdString();
    }

    std::string path;
    std::unique_ptr<juce::AudioFormatReader> reader;
};

class MemoryInput final : public AudioInput
{
public:
    MemoryInput (juce::AudioBuffer<float> audioIn, double sampleRateIn)
        : audio (std::move (audioIn)), rate (sampleRateIn)
    {
    }

    int numChannels() const override { return audio.getNumChannels(); }
    double sampleRate() const override { return rate; }
    std::int64_t length() const override { return audio.getNumSamples(); }

    void read (juce::AudioBuffer<float>& block, std::int64_t position, int numSamples) override
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            block.copyFrom (c, 0, audio, c, (int)position, numSamples);
    }

private:
    juce::AudioBuffer<float> audio;
    double rate;
};

// A WAV file written block by block into a temporary file beside the target, which replaces
// the target only once everything is written: a failure never leaves a partial file.
class WavOutput
{
public:
    WavOutput (const std::string& pathIn, double sampleRate, int numChannels, bool asFloat)
        : path (pathIn), target (juce::File::getCurrentWorkingDirectory().getChildFile (path)), temporary (target)
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            throw std::runtime_error ("cannot write " + path + ": " +
                                      target.getParentDirectory().getFullPathName().toStdString() +
                                      " is not a writable folder");

        juce::WavAudioFormat wav;
        writer.reset (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int)numChannels, asFloat ? 32 : 24, {}, 0));
        if (writer == nullptr)
            throw std::runtime_error ("cannot write " + path + " in this format");
        stream.release();
    }

    void write (const juce::AudioBuffer<float>& block, int numSamples)
    {
        if (!writer->writeFromAudioSampleBuffer (block, 0, numSamples))
            throw std::runtime_error ("cannot write " + path + ": writing failed (is the disk full?)");
    }

    void commit()
    {
        writer.reset();
        if (!temporary.overwriteTargetFileWithTemporary())
            throw std::runtime_error ("cannot write " + path);
    }

    juce::String fullPath() const { return target.getFullPathName(); }

private:
    std::string path;
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

Bytes readBytes (const std::string& path)
{
    juce::MemoryBlock block;
    if (!juce::File::getCurrentWorkingDirectory().getChildFile (path).loadFileAsData (block))
        throw std::runtime_error ("cannot read the state file " + path);
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

void writeBytes (const std::string& path, const Bytes& bytes)
{
    const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    const juce::TemporaryFile temporary (target);
    if (!temporary.getFile().replaceWithData (bytes.data(), bytes.size()) ||
        !temporary.overwriteTargetFileWithTemporary())
        throw std::runtime_error ("cannot write the state file " + path);
}

//==============================================================================
// A short bass-and-chord phrase, plucked and decaying, made here so the demo needs no sample.
juce::AudioBuffer<float> synthesiseDemo()
{
    struct Note
    {
        double start, length, frequency;
        float level;
    };
    const Note notes[]{
        { 0.0, 0.45, 82.41, 0.5f },  { 0.5, 0.45, 82.41, 0.45f }, { 1.0, 0.9, 110.0, 0.5f },
        { 2.0, 0.45, 98.0, 0.5f },   { 2.5, 0.45, 98.0, 0.45f },  { 3.0, 1.4, 73.42, 0.55f },
        { 0.0, 1.9, 329.63, 0.12f }, { 0.0, 1.9, 392.0, 0.1f },   { 2.0, 2.4, 293.66, 0.12f },
        { 2.0, 2.4, 369.99, 0.1f },
    };

    const auto length = (int)(4.6 * demoSampleRate);
    juce::AudioBuffer<float> audio (2, length);
    audio.clear();

    for (const auto& note : notes)
    {
        const auto first = (int)(note.start * demoSampleRate);
        const auto count = std::min ((int)(note.length * demoSampleRate), length - first);
        const auto pan = note.frequency > 200.0 ? 0.3f : 0.0f;

        for (int i = 0; i < count; ++i)
        {
            const auto t = i / demoSampleRate;
            const auto envelope = std::exp (-3.0 * t) * std::min (1.0, t * 200.0) * std::min (1.0, (count - i) / 400.0);
            double value = 0.0;
            for (int harmonic = 1; harmonic <= 8; ++harmonic)
                value += std::sin (2.0 * M_PI * note.frequency * harmonic * t) / (harmonic * harmonic);
            const auto sample = (float)(value * envelope) * note.level;
            audio.addSample (0, first + i, sample * (1.0f - pan));
            audio.addSample (1, first + i, sample * (1.0f + pan));
        }
    }

    return audio;
}

const std::vector<std::pair<std::string, std::string>> demoSetting{
    { "freq1", "250" }, { "q1", "1.5" },     { "type1", "Tube" },    { "drive1", "14" },
    { "mix1", "0.6" },  { "freq2", "2200" }, { "q2", "2" },          { "type2", "Tube Screamer" },
    { "drive2", "9" },  { "mix2", "0.45" },  { "outputGain", "-6" },
};

//==============================================================================
struct Levels
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    std::int64_t count = 0;

    // Samples beyond full scale: a fixed-point file can only hold them at full scale.
    std::int64_t beyondFullScale = 0;

    void add (const juce::AudioBuffer<float>& audio, int numSamples)
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < numSamples; ++i)
            {
                const auto s = audio.getSample (c, i);
                const auto magnitude = std::fabs (s);
                peak = std::max (peak, magnitude);
                sumOfSquares += (double)s * s;
                beyondFullScale += magnitude > 1.0f ? 1 : 0;
            }
        count += (std::int64_t)audio.getNumChannels() * numSamples;
    }

    static std::string decibels (double linear)
    {
        return linear > 0.0 ? juce::String (20.0 * std::log10 (linear), 1).toStdString() : "-inf";
    }

    std::string describe() const
    {
        return "peak " + decibels (peak) + " dBFS, RMS " +
               decibels (count > 0 ? std::sqrt (sumOfSquares / (double)count) : 0.0) + " dBFS";
    }
};

class Progress
{
public:
    Progress (std::int64_t totalIn, double sampleRate)
        : total (totalIn), shown (platform::standardErrorIsTerminal() && totalIn > (std::int64_t) (sampleRate * 20))
    {
    }

    void update (std::int64_t done)
    {
        if (!shown)
            return;
        const auto width = 40;
        const auto filled = (int)(width * done / std::max<std::int64_t> (total, 1));
        std::cerr << "\r[" << std::string ((size_t)filled, '#') << std::string ((size_t)(width - filled), ' ') << "] "
                  << (100 * done / std::max<std::int64_t> (total, 1)) << "%" << std::flush;
        if (done >= total)
            std::cerr << "\n";
    }

private:
    std::int64_t total;
    bool shown;
};

// How many samples are read and written at a time; the host block size only decides how
// many the plug-in sees per call.
constexpr int samplesPerRead = 16384;

// Streams the input through the plug-in into the output, so memory stays the same whatever
// the input's length.
void render (Plugin& plugin, AudioInput& input, WavOutput& output, int blockSize, Levels& in, Levels& out)
{
    const auto channels = input.numChannels();
    const auto chunk = blockSize * std::max (1, samplesPerRead / blockSize);
    juce::AudioBuffer<float> dry (channels, chunk), wet (channels, chunk);
    std::vector<const float*> inputs ((size_t)channels);
    std::vector<float*> outputs ((size_t)channels);
    Progress progress (input.length(), input.sampleRate());

    plugin.start (input.sampleRate(), blockSize, channels);

    for (std::int64_t position = 0; position < input.length(); position += chunk)
    {
        const auto length = (int)std::min<std::int64_t> (chunk, input.length() - position);
        input.read (dry, position, length);
        in.add (dry, length);

        for (int start = 0; start < length; start += blockSize)
        {
            for (int c = 0; c < channels; ++c)
            {
                inputs[(size_t)c] = dry.getReadPointer (c, start);
                outputs[(size_t)c] = wet.getWritePointer (c, start);
            }

            plugin.process (inputs, outputs, std::min (blockSize, length - start));
        }

        out.add (wet, length);
        output.write (wet, length);
        progress.update (position + length);
    }
}

void warnAboutClipping (const std::string& path, const Levels& out)
{
    if (out.beyondFullScale == 0)
        return;

    // Rounded up to the output gain's step of 0.1 dB, so that the advice is enough.
    const auto overBy = juce::String (std::ceil (200.0 * std::log10 (out.peak)) / 10.0, 1).toStdString();
    std::cerr << "morvelt-render: warning: " << out.beyondFullScale << " samples of " << path
              << " clipped at full scale (peak +" << Levels::decibels (out.peak)
              << " dBFS); use --float to keep the true values, or lower outputGain by " << overBy << " dB or more\n";
}

std::string defaultOutputFor (const std::string& input)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (input));
    return file.getSiblingFile (file.getFileNameWithoutExtension() + "-morvelt.wav").getFullPathName().toStdString();
}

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

    for (const auto& preset : factoryPresets)
        out << preset.name << std::string (width + 2 - std::string_view (preset.name).size(), ' ') << preset.description
            << "\n";
}

// What the parameters are set to before the tool's --set: the preset, or for the demo phrase
// without one the demo setting.
std::vector<std::pair<std::string, std::string>> startingSettings (const Options& options, bool isDemo)
{
    if (options.preset != nullptr)
        return morvelt::presets::settingsOf (*options.preset);
    return isDemo ? demoSetting : std::vector<std::pair<std::string, std::string>>{};
}

int run (const Options& options)
{
    if (options.listPresets)
    {
        printPresets (std::cout);
        return 0;
    }

    const auto format =
        options.format.value_or (options.plugin.empty() ? Format::vst3 : formatOfBundle (options.plugin));
    const auto plugin = loadPlugin (options.plugin.empty() ? defaultBundle (format) : options.plugin, format);
    const ParameterTable parameters (*plugin);

    if (!options.statePath.empty() && !plugin->setState (readBytes (options.statePath)))
        throw std::runtime_error ("the plug-in refused the state in " + options.statePath);

    const auto isDemo = options.input.empty() && !options.list;
    auto settings = startingSettings (options, isDemo);
    settings.insert (settings.end(), options.settings.begin(), options.settings.end());

    for (const auto& [key, text] : settings)
        parameters.set (key, text);

    if (options.bypass)
        plugin->setBypass (true);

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
        const auto dryPath = juce::File::getCurrentWorkingDirectory()
                                 .getChildFile (output)
                                 .getSiblingFile (juce::File (output).getFileNameWithoutExtension() + "-dry.wav")
                                 .getFullPathName()
                                 .toStdString();
        WavOutput dry (dryPath, demoSampleRate, demo.getNumChannels(), options.floatOutput);
        dry.write (demo, demo.getNumSamples());
        dry.commit();
        std::cout << "dry demo:       " << dryPath << "\n";
        input = std::make_unique<MemoryInput> (std::move (demo), demoSampleRate);
    }
    else
    {
        input = std::make_unique<FileInput> (options.input);
    }

    Levels in, out;
    WavOutput wet (output, input->sampleRate(), input->numChannels(), options.floatOutput);
    const auto started = std::chrono::steady_clock::now();
    render (*plugin, *input, wet, options.blockSize, in, out);
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    wet.commit();

    if (!options.floatOutput)
        warnAboutClipping (output, out);

    if (!options.saveStatePath.empty())
        writeBytes (options.saveStatePath, plugin->getState());

    const auto duration = (double)input->length() / input->sampleRate();
    std::cout << (isDemo ? "processed demo: " : "written: ") << wet.fullPath() << "\n"
              << juce::String (duration, 2) << " s; in " << in.describe() << "; out " << out.describe() << "; "
              << std::lround (seconds > 0.0 ? duration / seconds : 0.0) << "x realtime\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;

    try
    {
        return run (parseOptions (argc, argv));
    }
    catch (const UsageError& error)
    {
        std::cerr << "morvelt-render: " << error.what() << "\n(see morvelt-render --help)\n";
        return 2;
    }
    catch (const std::exception& error)
    {
        std::cerr << "morvelt-render: " << error.what() << "\n";
        return 1;
    }
}
