#pragma once

// An LV2 bundle as a host reads it with lilv: the plug-in it describes, its parameters' ports and
// its presets.

#include <juce_core/juce_core.h>

#include <lv2/urid/urid.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

typedef struct LilvWorldImpl LilvWorld;
typedef struct LilvPluginImpl LilvPlugin;
typedef struct LilvStateImpl LilvState;

namespace morvelt::host
{
// A parameter as the plug-in's Turtle describes it: an input control port, in the parameter's
// own units.
struct Lv2Parameter
{
    std::string symbol, label;
    std::uint32_t portIndex = 0;
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    std::vector<std::pair<std::string, float>> scalePoints; // label and value, ordered by value
    std::string unit;                                       // the units:unit, a URI, if the port has one
    std::vector<std::string> properties;                    // the lv2:portProperty URIs
};

// A value as a host takes it from a user: a choice's name as the value of its scale point, any
// other text as a number in the parameter's own units.
float lv2ValueOf (const Lv2Parameter&, const std::string& text);

// A preset that a bundle declares for its plug-in, as a host's preset menu lists it.
struct Lv2Preset
{
    std::string uri, label;
};

// A bundle read by lilv, with the one plug-in it describes.
class Lv2Bundle
{
public:
    explicit Lv2Bundle (const std::string& bundlePath);
    ~Lv2Bundle();

    const std::string& path() const { return bundlePath; }
    std::string uri() const;
    std::string name() const;

    // The parameters' ports, in the order of their indices: the input control ports that no
    // lv2:designation gives another role.
    const std::vector<Lv2Parameter>& parameters() const { return parameterList; }
    const Lv2Parameter& parameter (const std::string& symbol) const;

    // The presets that apply to the plug-in, read as lilv reads them for a host.
    std::vector<Lv2Preset> presets() const;

    // The index of the port with the given symbol.
    std::uint32_t portIndex (const std::string& symbol) const;

    // A preset's state as lilv reads it for a host, with its URIs mapped by the given map; the
    // caller frees it.
    LilvState* presetState (const std::string& presetUri, LV2_URID_Map*) const;

    const LilvPlugin* plugin() const { return lilvPlugin; }
    LilvWorld* lilvWorld() const { return world; }

private:
    std::vector<Lv2Parameter> readParameters() const;

    std::string bundlePath;
    LilvWorld* world = nullptr;
    const LilvPlugin* lilvPlugin = nullptr;
    std::vector<Lv2Parameter> parameterList;

    JUCE_DECLARE_NON_COPYABLE (Lv2Bundle)
};

// The LV2 bundle that the build produced beside the programs of this project.
std::string defaultLv2BundlePath();

} // namespace morvelt::host
