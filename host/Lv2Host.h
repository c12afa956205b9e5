#pragma once

// A small LV2 host on Debian's lilv, the library that Ardour and the LV2 command-line tools read
// plug-ins with: it loads a .lv2 bundle as such a host does, reads what its Turtle files say,
// and talks to the plug-in only through the LV2 entry points (ports, atom messages, state).

#include <juce_core/juce_core.h>

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct LilvWorldImpl LilvWorld;
typedef struct LilvPluginImpl LilvPlugin;
typedef struct LilvInstanceImpl LilvInstance;
typedef struct LilvStateImpl LilvState;

namespace morvelt::host
{
// Hands out one number per URI, as a host's urid:map feature does. Not for the audio thread.
class UridMap
{
public:
    UridMap();

    LV2_URID map (const std::string& uri);
    std::string unmap (LV2_URID) const;
    std::size_t size() const { return uris.size(); }

    LV2_URID_Map* mapFeature() { return &mapData; }
    LV2_URID_Unmap* unmapFeature() { return &unmapData; }

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;

    JUCE_DECLARE_NON_COPYABLE (UridMap)
};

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

// One property of a stored LV2 state, as a host keeps it in a session and hands it back.
struct Lv2StateProperty
{
    std::string key, type;
    std::vector<std::uint8_t> value;
    std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
};

// How a host instantiates the plug-in: the features it gives, and how it tells the largest block
// it will hand over. Hosts differ: Ardour and jalv give everything, Audacity tells the block length
// as an 8-byte integer, ffmpeg and GStreamer give no options, lv2apply gives no feature at all and
// leaves the atom ports unconnected.
struct Lv2HostFeatures
{
    enum class BlockLength
    {
        int32,
        int64,
        untold
    };

    BlockLength blockLength = BlockLength::int32;
    bool boundedBlockLength = true;
    bool uridMap = true;
    bool atomPorts = true;
};

// An instance, instantiated and activated, with every port connected. The host owns the values of
// the parameters' ports, as an LV2 host does: the plug-in reads them with each run.
class Lv2Instance
{
public:
    Lv2Instance (const Lv2Bundle&, double sampleRate, int maxBlockSize, Lv2HostFeatures = {});
    ~Lv2Instance();

    int maxBlockSize() const { return blockLimit; }

    // The host's value of a parameter's port, in the parameter's own units.
    void setValue (const std::string& symbol, float value);
    float value (const std::string& symbol) const;
    std::map<std::string, float> portValues() const;

    // A value for a port by its index, as a UI's port write hands it to the host; false when the
    // index is no parameter's port.
    bool setPortValue (std::uint32_t portIndex, float value);

    // The lv2:enabled port: false is the host's bypass.
    void setEnabled (bool);

    // Runs one block. Inputs and outputs are the plug-in's stereo ports; a missing input gets
    // silence and a missing output a scratch buffer, as a host does on a mono track. Does not
    // allocate once the instance is built: the run path can be measured around this.
    void run (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples);

    // Runs a block without samples, so that the plug-in takes the ports' values.
    void runEmptyBlock();

    // The values the plug-in holds, whatever set them, as its saved state has them: by parameter
    // ID, in the parameters' own units.
    std::map<std::string, float> heldValues();

    // The ports take the values the plug-in holds, as a host that restored only the plug-in's
    // state does once it learns them.
    void takeHeldValues();

    // The plug-in's own state entry points (the state extension's save and restore).
    std::vector<Lv2StateProperty> saveState();
    LV2_State_Status restoreState (const std::vector<Lv2StateProperty>&);

    // Restores a state that a host saved as a Turtle file (a state.ttl in a session) as lilv
    // restores it for the host: the plug-in's state, and the port values it holds. False when the
    // file holds no state.
    bool restoreStateFile (const std::string& path);

    // Applies a preset of the bundle with lilv's preset API, as a host's preset menu does: the
    // plug-in's state and the port values. Throws a HostError when the bundle has no state for
    // that URI.
    void applyPreset (const std::string& presetUri);

    // Applies only a preset's port values, as most hosts apply presets.
    void applyPresetPortValues (const std::string& presetUri);

    LV2_Handle handle() const;
    UridMap& urids() { return uridMap; }

private:
    void connectPorts (const Lv2HostFeatures&);
    LilvState* presetState (const std::string& presetUri);
    void restore (LilvState*);
    static void setPortValueFromState (const char* symbol, void* instance, const void* value, std::uint32_t size,
                                       std::uint32_t type);
    const LV2_State_Interface& stateInterface() const;

    const Lv2Bundle& bundle;
    UridMap uridMap;
    int blockLimit;
    LilvInstance* instance = nullptr;

    struct Ports;
    std::unique_ptr<Ports> ports;

    JUCE_DECLARE_NON_COPYABLE (Lv2Instance)
};

// The LV2 bundle that the build produced beside the programs of this project.
std::string defaultLv2BundlePath();

} // namespace morvelt::host
