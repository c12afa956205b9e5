#pragma once

// One face for Morvelt in either format it ships in, VST3 or LV2: what the render tool and the
// tests that render through a bundle need, whatever the bundle. Each format is reached only
// through its own host layer (Vst3Host.h, Lv2Host.h), as a DAW of that format reaches it.

#include "HostError.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace morvelt::host
{
using Bytes = std::vector<std::uint8_t>;

enum class Format
{
    vst3,
    lv2
};

std::string nameOf (Format);

// "vst3" or "lv2", in any letter case.
Format formatNamed (const std::string& name);

// The format of a bundle, by its extension (.vst3, .lv2).
Format formatOfBundle (const std::string& bundlePath);

// The bundle of the given format that the build produced beside the programs of this project.
std::string builtBundle (Format);

// The formats this build makes bundles of: VST3 everywhere, LV2 where it is built (for Linux hosts).
std::vector<Format> builtFormats();

// Where a program of this project looks for Morvelt's bundle of a format when it is given none,
// in order: beside the program as the packages install it (bin/ and lib/<format>/ under one
// prefix), where the build put it (for the programs in the build tree), then the folders hosts
// search for one user and for all.
std::vector<std::string> bundleSearchPath (Format);

// The first bundle on that path; a HostError that says where it looked when there is none.
std::string findBundle (Format);

// A wrong parameter name or value, as opposed to a plug-in or bundle that fails.
struct ParameterError : HostError
{
    using HostError::HostError;
};

// A parameter as the format presents it to a host.
struct ParameterDescription
{
    std::string hostId; // how the format names it: the VST3 parameter ID, the LV2 port symbol
    std::string title;
    std::vector<std::string> choices;    // a choice parameter's names by index; empty otherwise
    double minimum = 0.0, maximum = 1.0; // in the parameter's own units; a choice's index range
    std::string minimumText, maximumText, defaultText;
};

class Plugin
{
public:
    virtual ~Plugin() = default;

    virtual Format format() const = 0;

    // The plug-in's own parameters, without the host's bypass, as the format lists them.
    virtual const std::vector<ParameterDescription>& parameters() const = 0;

    // A parameter by the plug-in's string ID ("outputGain") or its title ("Out Gain", "out gain").
    const ParameterDescription& find (const std::string& key) const;

    // Sets a parameter, from the next block on, to a value in its own units ("350") or to one of
    // its choices by name ("Tube Screamer"). The plug-in snaps and clamps the value as it does
    // for any host.
    void set (const std::string& key, const std::string& text);

    // What a host shows for the parameter's current value, as it learns it from the plug-in.
    virtual std::string currentText (const std::string& key) = 0;

    virtual void setBypass (bool) = 0;

    // As a DAW starts a track: sample rate, the largest block it will hand over, and 1 or 2
    // channels.
    virtual void start (double sampleRate, int maxBlockSize, int channels) = 0;

    // One block from the input channels into the output channels.
    virtual void process (const std::vector<const float*>& inputs, const std::vector<float*>& outputs,
                          int numSamples) = 0;

    // A whole signal in blocks of the given size, in place.
    void processInBlocks (std::vector<std::vector<float>>& channels, int blockSize);

    // The state a host keeps in its session, and hands back to the plug-in.
    virtual Bytes getState() = 0;
    virtual bool setState (const Bytes&) = 0;

protected:
    virtual bool isNamed (const ParameterDescription&, const std::string& stringId) const = 0;
    virtual void setValue (const ParameterDescription&, const std::string& text) = 0;
};

std::unique_ptr<Plugin> loadPlugin (const std::string& bundlePath, Format);
std::unique_ptr<Plugin> loadPlugin (const std::string& bundlePath);

} // namespace morvelt::host
