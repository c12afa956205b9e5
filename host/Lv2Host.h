#pragma once

// A small LV2 host on Debian's lilv, the library that Ardour and the LV2 command-line tools read
// plug-ins with: it loads a .lv2 bundle as such a host does, reads what its Turtle files say,
// and talks to the plug-in only through the LV2 entry points (ports, atom messages, state).

#include "Lv2Bundle.h"

#include <juce_core/juce_core.h>

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct LilvInstanceImpl LilvInstance;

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

} // namespace morvelt::host
