/*
 * Turns the command line into an Options, walking the arguments once from left to right. Options
 * that take a value fetch it through requireValue, which moves the loop's index on, and small
 * parse functions check the block size, preset and format. Mistakes are reported as UsageError.
 * Parameter names, their values and file paths are kept as text, unchecked, for later steps.
 */
#include "RenderOptions.h"

#include <cstdlib>
#include <iostream>

namespace morvelt::render
{
namespace
{
using namespace morvelt::host;
using morvelt::presets::factoryPresets;

// Printed as it stands, line breaks included. The option names, IDs and defaults are written by
// hand, so a change to parseOptions or to the block size in Options needs one here as well.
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

// Moves index onto the value, so that the caller's loop steps past it. Whatever follows is taken,
// even with a leading dash: "-o --float" names the output "--float".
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
    // The end pointer catches text without digits and trailing characters, as in "512x". A number
    // too large for long comes back as the largest or smallest long, so the range check refuses it
    // too.
    if (end == text.c_str() || *end != '\0' || value < 1 || value > 65536)
        throw UsageError ("--block takes a whole number of samples from 1 to 65536, not \"" + text + "\"");
    return (int)value;
}

// Options keeps the returned pointer without owning the preset, so the preset must outlive the
// options.
const morvelt::presets::FactoryPreset* parsePreset (const std::string& name)
{
    if (const auto* preset = morvelt::presets::findFactoryPreset (name))
        return preset;

    std::string names;
    for (const auto& preset : factoryPresets)
        names += "\n  " + std::string (preset.name);
    throw UsageError ("no factory preset is named \"" + name + "\"; the presets are:" + names);
}

// Recasts the host's error as a usage error, keeping its words and adding the option they belong
// to.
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

} // namespace

// A repeated option replaces its earlier value, except --set, whose entries pile up in the order
// given. An argument with a leading dash that matches no option is an error, but a lone "-" counts
// as the input name.
Options parseOptions (int argc, char** argv)
{
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        // Takes effect on the spot: later arguments are not looked at, while a mistake before it
        // has already thrown.
        if (arg == "-h" || arg == "--help")
        {
            std::cout << usage;
            std::exit (0);
        }

        if (arg == "--version")
        {
            // The literals are joined at compile time, so MORVELT_VERSION has to be a string
            // literal.
            std::cout << "morvelt-render " MORVELT_VERSION "\n";
            std::exit (0);
        }

        if (arg == "-o" || arg == "--output")
            options.output = requireValue (i, argc, argv);
        else if (arg == "--set")
        {
            const auto setting = requireValue (i, argc, argv);
            // The first equals sign splits, so a value may hold more of them: "a=b=c" sets a to
            // "b=c". An empty value passes here, an empty ID does not.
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

    // Combinations are not judged here: --list beside an input file, say, simply fills both
    // fields.
    return options;
}
} // namespace morvelt::render
