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

// A parameter as the plug-in's Turtle describes it: an lv2:Parameter, in its own units.
struct Lv2Parameter
{
    std::string uri, label;
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    std::vector<std::pair<std::string, float>> scalePoints; // label and value, as the Turtle lists them
};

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

    // The parameters the plug-in declares writable. Turtle keeps no order among them.
    const std::vector<Lv2Parameter>& parameters() const { return parameterList; }
    const Lv2Parameter& parameter (const std::string& uri) const;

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

// An instance, instantiated and activated, with every port connected. Parameter changes go to
// the plug-in as patch:Set messages with the next run, and what the plug-in announces with
// patch:Set on its output is kept, as a host keeps it to show the values.
class Lv2Instance
{
public:
    Lv2Instance (const Lv2Bundle&, double sampleRate, int maxBlockSize);
    ~Lv2Instance();

    int maxBlockSize() const { return blockLimit; }

    // A patch:Set with the next run, the value in the parameter's own units.
    void queueValue (const std::string& parameterUri, float value);

    // A patch:Get with the next run: asks the plug-in for every parameter's value, or for one.
    void queueGet();
    void queueGetOf (const std::string& parameterUri);

    // The lv2:enabled port: false is the host's bypass.
    void setEnabled (bool);

    // Runs one block. Inputs and outputs are the plug-in's stereo ports; a missing input gets
    // silence and a missing output a scratch buffer, as a host does on a mono track. Does not
    // allocate once the instance is built: the run path can be measured around this.
    void run (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples);

    // Runs a block without samples, so that queued messages reach the plug-in and its answers
    // come back.
    void exchangeMessages();

    // The last value the plug-in announced with patch:Set for each parameter URI.
    std::map<std::string, float> announcedValues() const;

    // Every patch:Set the plug-in sent in the last run, in its order: parameter URI and value.
    std::vector<std::pair<std::string, float>> announcementsOfLastRun() const;

    // The capacity in bytes that the notify output is handed over with, as a host with a small
    // buffer gives it; a run in which the plug-in writes past it throws.
    void setNotifyCapacity (std::size_t bytes);

    // Sends a patch:Get and gives back the values the plug-in answers with.
    std::map<std::string, float> askForValues();

    // The plug-in's own state entry points (the state extension's save and restore).
    std::vector<Lv2StateProperty> saveState();
    LV2_State_Status restoreState (const std::vector<Lv2StateProperty>&);

    // Restores a state that a host saved as a Turtle file (a state.ttl in a session), as lilv
    // restores it for the host. False when the file holds no state.
    bool restoreStateFile (const std::string& path);

    // Applies a preset of the bundle with lilv's preset API, as a host's preset menu does.
    // Throws a HostError when the bundle has no state for that URI.
    void applyPreset (const std::string& presetUri);

    LV2_Handle handle() const;
    UridMap& urids() { return uridMap; }

private:
    void connectPorts();
    void writeQueuedMessages();
    void readAnnouncements();
    void checkNotifyCapacityKept();
    const LV2_State_Interface& stateInterface() const;

    const Lv2Bundle& bundle;
    UridMap uridMap;
    int blockLimit;
    LilvInstance* instance = nullptr;

    struct Ports;
    std::unique_ptr<Ports> ports;
    std::vector<std::pair<LV2_URID, float>> queuedValues;
    bool getQueued = false;
    LV2_URID getProperty = 0;

    JUCE_DECLARE_NON_COPYABLE (Lv2Instance)
};

// The LV2 bundle that the build produced beside the programs of this project.
std::string defaultLv2BundlePath();

} // namespace morvelt::host
