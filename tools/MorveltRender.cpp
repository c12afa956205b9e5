// morvelt-render: runs the built Morvelt.vst3 over audio files, loaded as a DAW loads it.

#include "Platform.h"
#include "Vst3Host.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>

namespace
{
using namespace morvelt::host;

constexpr vst::ParamID bypassId = 0x62797073;
constexpr double demoSampleRate = 48000.0;

struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct Options
{
    std::string input, output, statePath, saveStatePath, plugin = defaultBundlePath();
    std::vector<std::pair<std::string, std::string>> settings;
    bool bypass = false, list = false, floatOutput = false;
    int blockSize = 512;
};

const char* const usage =
    R"(Usage: morvelt-render [IN] [-o OUT] [--set ID=VALUE]... [options]

Processes IN (WAV, AIFF or FLAC, mono or stereo) with the Morvelt VST3 plug-in and writes
OUT as WAV at the input's rate and channel count. Without IN it renders a built-in demo
phrase and writes both the dry and the processed file.

  -o, --output FILE    where to write (default: IN with "-morvelt" added, or morvelt-demo.wav)
  --set ID=VALUE       set a parameter by its ID (freq1, q1, type1, drive1, mix1, freq2, q2,
                       type2, drive2, mix2, outputGain) or its title, to a value in its own
                       units or a curve name: --set drive1=20 --set type1="Tube Screamer"
  --state FILE         load a saved plug-in state first (--set still applies after it)
  --save-state FILE    write the plug-in state after processing
  --bypass             process with the plug-in's bypass on
  --block N            host block size in samples (default 512)
  --float              write 32-bit float samples instead of 24-bit integers
  --plugin PATH        the .vst3 bundle to load (default: the one built with this tool)
  --list               print every parameter with its range, default and current value
  -h, --help           print this help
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
        else if (arg == "--state")
            options.statePath = requireValue (i, argc, argv);
        else if (arg == "--save-state")
            options.saveStatePath = requireValue (i, argc, argv);
        else if (arg == "--plugin")
            options.plugin = requireValue (i, argc, argv);
        else if (arg == "--block")
            options.blockSize = parseBlockSize (requireValue (i, argc, argv));
        else if (arg == "--bypass")
            options.bypass = true;
        else if (arg == "--float")
            options.floatOutput = true;
        else if (arg == "--list")
            options.list = true;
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
    explicit ParameterTable (Instance& instanceIn) : instance (instanceIn), infos (instance.parameters()) {}

    const vst::ParameterInfo& find (const std::string& key) const
    {
        const auto wanted = simplified (key);

        for (const auto& info : infos)
            if (info.id == hostIdOf (key) || simplified (toUtf8 (info.title)) == wanted)
                return info;

        std::string valid;
        for (const auto& info : infos)
            if (info.id != bypassId)
                valid += "\n  " + toUtf8 (info.title);

        throw UsageError ("unknown parameter \"" + key + "\"; the parameters are:" + valid);
    }

    // Turns a value in the parameter's units, or a choice name, into the host's normalised value.
    double normalisedFor (const vst::ParameterInfo& info, const std::string& text) const
    {
        const auto normalised = instance.valueFromText (info.id, text);

        if (info.stepCount > 0)
        {
            if (!juce::String (instance.valueText (info.id, normalised)).equalsIgnoreCase (juce::String (text)))
                throw UsageError ("\"" + text + "\" is not a choice of " + toUtf8 (info.title) + " (" +
                                  choicesOf (info) + ")");
            return normalised;
        }

        char* end = nullptr;
        const auto number = std::strtod (text.c_str(), &end);
        if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite (number))
            throw UsageError ("\"" + text + "\" is not a number for " + toUtf8 (info.title));

        const auto low = std::stod (instance.valueText (info.id, 0.0));
        const auto high = std::stod (instance.valueText (info.id, 1.0));
        if (number < low || number > high)
            std::cerr << toUtf8 (info.title) << ": " << text << " lies outside " << low << " to " << high
                      << "; the plug-in clamps it to " << instance.valueText (info.id, normalised) << "\n";

        return normalised;
    }

    void print (std::ostream& out) const
    {
        for (const auto& info : infos)
        {
            out << toUtf8 (info.title) << " (host ID " << info.id << "): ";
            if (info.stepCount > 0 && info.id != bypassId)
                out << choicesOf (info);
            else
                out << instance.valueText (info.id, 0.0) << " to " << instance.valueText (info.id, 1.0);
            out << ", default " << instance.valueText (info.id, info.defaultNormalizedValue) << ", now "
                << instance.valueText (info.id, instance.controller().getParamNormalized (info.id)) << "\n";
        }
    }

private:
    static std::string simplified (const std::string& text)
    {
        return juce::String (text).removeCharacters (" _-").toLowerCase().toStdString();
    }

    static vst::ParamID hostIdOf (const std::string& stringId)
    {
        // The plug-in publishes each parameter under a hash of its string ID.
        std::uint32_t hash = 0;
        for (const auto c : stringId)
            hash = 31u * hash + (std::uint8_t)c;
        return hash & 0x7fffffffu;
    }

    std::string choicesOf (const vst::ParameterInfo& info) const
    {
        std::string choices;
        for (int step = 0; step <= info.stepCount; ++step)
            choices += (step > 0 ? ", " : "") + instance.valueText (info.id, (double)step / info.stepCount);
        return choices;
    }

    Instance& instance;
    std::vector<vst::ParameterInfo> infos;
};

//==============================================================================
juce::AudioBuffer<float> readAudio (const std::string& path, double& sampleRate)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    if (!file.existsAsFile())
        throw std::runtime_error ("cannot read " + path + ": no such file");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw std::runtime_error ("cannot read " + path + ": not a WAV, AIFF or FLAC file");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw std::runtime_error (path + " has " + std::to_string (reader->numChannels) +
                                  " channels; Morvelt processes mono or stereo");

    juce::AudioBuffer<float> audio ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return audio;
}

// Writes through a temporary file beside the target, so no partial file is ever left.
void writeAudio (const std::string& path, const juce::AudioBuffer<float>& audio, double sampleRate, bool asFloat)
{
    const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    const juce::TemporaryFile temporary (target);

    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            throw std::runtime_error ("cannot write " + path + ": " +
                                      target.getParentDirectory().getFullPathName().toStdString() +
                                      " is not a writable folder");

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), sampleRate, (unsigned int)audio.getNumChannels(), asFloat ? 32 : 24, {}, 0));
        if (writer == nullptr)
            throw std::runtime_error ("cannot write " + path + " in this format");
        stream.release();

        if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            throw std::runtime_error ("cannot write " + path + ": writing failed");
    }

    if (!temporary.overwriteTargetFileWithTemporary())
        throw std::runtime_error ("cannot write " + path);
}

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

    void add (const juce::AudioBuffer<float>& audio)
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const auto s = audio.getSample (c, i);
                peak = std::max (peak, std::fabs (s));
                sumOfSquares += (double)s * s;
            }
        count += (std::int64_t)audio.getNumChannels() * audio.getNumSamples();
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

void render (Instance& instance, juce::AudioBuffer<float>& audio, double sampleRate, int blockSize)
{
    instance.start (sampleRate, blockSize, audio.getNumChannels());
    juce::AudioBuffer<float> dry (audio.getNumChannels(), blockSize);
    Progress progress (audio.getNumSamples(), sampleRate);

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, audio.getNumSamples() - start);
        std::vector<const float*> inputs;
        std::vector<float*> outputs;

        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            dry.copyFrom (c, 0, audio, c, start, length);
            inputs.push_back (dry.getReadPointer (c));
            outputs.push_back (audio.getWritePointer (c, start));
        }

        instance.process (inputs, outputs, length);
        progress.update (start + length);
    }

    instance.stop();
}

std::string defaultOutputFor (const std::string& input)
{
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (input));
    return file.getSiblingFile (file.getFileNameWithoutExtension() + "-morvelt.wav").getFullPathName().toStdString();
}

int run (const Options& options)
{
    const Module module (options.plugin);
    Instance instance (module);
    const ParameterTable parameters (instance);

    if (!options.statePath.empty() && !instance.setState (readBytes (options.statePath)))
        throw std::runtime_error ("the plug-in refused the state in " + options.statePath);

    const auto isDemo = options.input.empty() && !options.list;
    auto settings = isDemo ? demoSetting : decltype (demoSetting){};
    settings.insert (settings.end(), options.settings.begin(), options.settings.end());

    for (const auto& [key, text] : settings)
    {
        const auto& info = parameters.find (key);
        instance.queueChange (info.id, parameters.normalisedFor (info, text));
    }

    if (options.bypass)
        instance.queueChange (bypassId, 1.0);

    if (options.list)
    {
        parameters.print (std::cout);
        return 0;
    }

    double sampleRate = demoSampleRate;
    auto audio = isDemo ? synthesiseDemo() : readAudio (options.input, sampleRate);
    const auto output = !options.output.empty() ? options.output
                        : isDemo                ? std::string ("morvelt-demo.wav")
                                                : defaultOutputFor (options.input);

    if (isDemo)
    {
        const auto dryPath = juce::File::getCurrentWorkingDirectory()
                                 .getChildFile (output)
                                 .getSiblingFile (juce::File (output).getFileNameWithoutExtension() + "-dry.wav")
                                 .getFullPathName()
                                 .toStdString();
        writeAudio (dryPath, audio, sampleRate, options.floatOutput);
        std::cout << "dry demo:       " << dryPath << "\n";
    }

    Levels in, out;
    in.add (audio);
    const auto started = std::chrono::steady_clock::now();
    render (instance, audio, sampleRate, options.blockSize);
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    out.add (audio);

    writeAudio (output, audio, sampleRate, options.floatOutput);

    if (!options.saveStatePath.empty())
        writeBytes (options.saveStatePath, instance.getState());

    const auto duration = audio.getNumSamples() / sampleRate;
    std::cout << (isDemo ? "processed demo: " : "written: ")
              << juce::File::getCurrentWorkingDirectory().getChildFile (output).getFullPathName() << "\n"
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
