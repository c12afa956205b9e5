#include "Lv2Host.h"

#include "HostError.h"

#include <lilv/lilv.h>

// The LV2 headers' inline helpers do not build cleanly with our warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace morvelt::host
{
namespace
{
constexpr auto rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr auto rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";

// Room for every parameter's patch:Set at once and more; the plug-in asks for at least 8984 bytes.
constexpr std::size_t sequenceBytes = 64 * 1024;

// Written behind a notify buffer smaller than the whole: a plug-in that writes past the capacity
// it is given changes it.
constexpr std::uint8_t guardByte = 0xa5;
constexpr std::size_t guardBytes = 256;

// lilv hands out nodes that the caller frees; these free them at the end of a scope.
struct FreeNode
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
struct FreeNodes
{
    void operator() (LilvNodes* nodes) const { lilv_nodes_free (nodes); }
};
using Node = std::unique_ptr<LilvNode, FreeNode>;
using Nodes = std::unique_ptr<LilvNodes, FreeNodes>;

float floatOf (LilvWorld* world, const LilvNode* subject, const char* predicate, float fallback)
{
    const Node property (lilv_new_uri (world, predicate));
    const Node value (lilv_world_get (world, subject, property.get(), nullptr));
    return value.get() != nullptr && (lilv_node_is_float (value.get()) || lilv_node_is_int (value.get()))
               ? lilv_node_as_float (value.get())
               : fallback;
}

std::string stringOf (LilvWorld* world, const LilvNode* subject, const char* predicate)
{
    const Node property (lilv_new_uri (world, predicate));
    const Node value (lilv_world_get (world, subject, property.get(), nullptr));
    return value.get() != nullptr ? lilv_node_as_string (value.get()) : "";
}

std::vector<std::pair<std::string, float>> scalePointsOf (LilvWorld* world, const LilvNode* parameter)
{
    const Node scalePoint (lilv_new_uri (world, LV2_CORE__scalePoint));
    const Nodes points (lilv_world_find_nodes (world, parameter, scalePoint.get(), nullptr));
    std::vector<std::pair<std::string, float>> result;

    LILV_FOREACH (nodes, i, points.get())
    {
        const auto* point = lilv_nodes_get (points.get(), i);
        result.emplace_back (stringOf (world, point, rdfsLabel),
                             floatOf (world, point, rdfValue, std::numeric_limits<float>::quiet_NaN()));
    }

    // Turtle keeps no order among a subject's values; a host lists the choices by value.
    std::sort (result.begin(), result.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });
    return result;
}
} // namespace

//==============================================================================
UridMap::UridMap()
{
    mapData.handle = this;
    mapData.map = [] (LV2_URID_Map_Handle handle, const char* uri)
    { return static_cast<UridMap*> (handle)->map (uri); };
    unmapData.handle = this;
    unmapData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        const auto& all = static_cast<UridMap*> (handle)->uris;
        return urid >= 1 && urid <= all.size() ? all[urid - 1].c_str() : nullptr;
    };
}

LV2_URID UridMap::map (const std::string& uri)
{
    const auto [it, added] = ids.try_emplace (uri, (LV2_URID)(uris.size() + 1));
    if (added)
        uris.push_back (uri);
    return it->second;
}

std::string UridMap::unmap (LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1] : std::string();
}

//==============================================================================
Lv2Bundle::Lv2Bundle (const std::string& pathIn) : bundlePath (pathIn)
{
    const auto manifest = std::filesystem::path (bundlePath) / "manifest.ttl";

    if (!std::filesystem::is_regular_file (manifest))
        throw HostError ("no LV2 manifest at " + manifest.string() + " (is " + bundlePath + " a built .lv2 bundle?)");

    world = lilv_world_new();
    const auto folder = std::filesystem::absolute (bundlePath).string() + "/";
    const Node bundleUri (lilv_new_file_uri (world, nullptr, folder.c_str()));
    lilv_world_load_bundle (world, bundleUri.get());

    const auto* plugins = lilv_world_get_all_plugins (world);

    if (lilv_plugins_size (plugins) != 1)
    {
        lilv_world_free (world);
        throw HostError (bundlePath + " does not describe exactly one LV2 plug-in");
    }

    lilvPlugin = lilv_plugins_get (plugins, lilv_plugins_begin (plugins));

    // The manifest names the files that describe the plug-in; a host reads them before asking.
    lilv_world_load_resource (world, lilv_plugin_get_uri (lilvPlugin));
    parameterList = readParameters();
}

Lv2Bundle::~Lv2Bundle()
{
    lilv_world_free (world);
}

std::string Lv2Bundle::uri() const
{
    return lilv_node_as_uri (lilv_plugin_get_uri (lilvPlugin));
}

std::string Lv2Bundle::name() const
{
    const Node nameNode (lilv_plugin_get_name (lilvPlugin));
    return nameNode.get() != nullptr ? lilv_node_as_string (nameNode.get()) : "";
}

std::vector<Lv2Parameter> Lv2Bundle::readParameters() const
{
    const Node writable (lilv_new_uri (world, LV2_PATCH__writable));
    const Nodes properties (lilv_world_find_nodes (world, lilv_plugin_get_uri (lilvPlugin), writable.get(), nullptr));
    std::vector<Lv2Parameter> result;

    LILV_FOREACH (nodes, i, properties.get())
    {
        const auto* property = lilv_nodes_get (properties.get(), i);
        Lv2Parameter parameter;
        parameter.uri = lilv_node_as_uri (property);
        parameter.label = stringOf (world, property, rdfsLabel);
        parameter.minimum = floatOf (world, property, LV2_CORE__minimum, 0.0f);
        parameter.maximum = floatOf (world, property, LV2_CORE__maximum, 1.0f);
        parameter.defaultValue = floatOf (world, property, LV2_CORE__default, parameter.minimum);
        parameter.scalePoints = scalePointsOf (world, property);
        result.push_back (std::move (parameter));
    }

    return result;
}

const Lv2Parameter& Lv2Bundle::parameter (const std::string& parameterUri) const
{
    for (const auto& parameter : parameterList)
        if (parameter.uri == parameterUri)
            return parameter;

    throw HostError ("the plug-in declares no parameter " + parameterUri);
}

std::vector<Lv2Preset> Lv2Bundle::presets() const
{
    const Node presetClass (lilv_new_uri (world, LV2_PRESETS__Preset));
    const Nodes related (lilv_plugin_get_related (lilvPlugin, presetClass.get()));
    std::vector<Lv2Preset> result;

    LILV_FOREACH (nodes, i, related.get())
    {
        const auto* preset = lilv_nodes_get (related.get(), i);
        lilv_world_load_resource (world, preset);
        result.push_back ({ lilv_node_as_uri (preset), stringOf (world, preset, rdfsLabel) });
    }

    return result;
}

std::uint32_t Lv2Bundle::portIndex (const std::string& symbol) const
{
    const Node symbolNode (lilv_new_string (world, symbol.c_str()));
    const auto* port = lilv_plugin_get_port_by_symbol (lilvPlugin, symbolNode.get());

    if (port == nullptr)
        throw HostError ("the plug-in has no port \"" + symbol + "\"");

    return lilv_port_get_index (lilvPlugin, port);
}

//==============================================================================
struct Lv2Instance::Ports
{
    Ports (const Lv2Bundle& bundle, UridMap& urids, int maxBlock)
        : audioIn{ bundle.portIndex ("audio_in_1"), bundle.portIndex ("audio_in_2") },
          audioOut{ bundle.portIndex ("audio_out_1"), bundle.portIndex ("audio_out_2") },
          atomIn (bundle.portIndex ("in")), atomOut (bundle.portIndex ("out")), latency (bundle.portIndex ("latency")),
          freeWheeling (bundle.portIndex ("freeWheeling")), enabled (bundle.portIndex ("enabled")),
          silence ((size_t)maxBlock, 0.0f), scratch ((size_t)maxBlock, 0.0f),
          input (sequenceBytes / sizeof (std::uint64_t)), output (sequenceBytes / sizeof (std::uint64_t)),
          atomChunk (urids.map (LV2_ATOM__Chunk)), atomFloat (urids.map (LV2_ATOM__Float)),
          atomObject (urids.map (LV2_ATOM__Object)), atomUrid (urids.map (LV2_ATOM__URID)),
          patchGet (urids.map (LV2_PATCH__Get)), patchSet (urids.map (LV2_PATCH__Set)),
          patchProperty (urids.map (LV2_PATCH__property)), patchValue (urids.map (LV2_PATCH__value))
    {
        lv2_atom_forge_init (&forge, urids.mapFeature());
    }

    LV2_Atom_Sequence* inputSequence() { return reinterpret_cast<LV2_Atom_Sequence*> (input.data()); }
    LV2_Atom_Sequence* outputSequence() { return reinterpret_cast<LV2_Atom_Sequence*> (output.data()); }

    std::uint32_t audioIn[2], audioOut[2], atomIn, atomOut, latency, freeWheeling, enabled;
    float latencyValue = 0.0f, freeWheelingValue = 0.0f, enabledValue = 1.0f;
    std::vector<float> silence, scratch;
    std::vector<std::uint64_t> input, output; // 64-bit words: atoms are 8-byte aligned
    LV2_Atom_Forge forge;
    LV2_URID atomChunk, atomFloat, atomObject, atomUrid, patchGet, patchSet, patchProperty, patchValue;

    // Indexed by URID; NaN until the plug-in announces a value.
    std::vector<float> announcedByUrid;

    // The notify output's capacity (the sequence's body), and every patch:Set of the last run.
    std::size_t notifyCapacity = sequenceBytes - sizeof (LV2_Atom);
    std::vector<std::pair<LV2_URID, float>> lastAnnouncements;

    std::uint8_t* outputBytes() { return reinterpret_cast<std::uint8_t*> (output.data()); }
    std::uint8_t* guardStart() { return outputBytes() + sizeof (LV2_Atom) + notifyCapacity; }
};

Lv2Instance::Lv2Instance (const Lv2Bundle& bundleIn, double sampleRate, int maxBlockSize)
    : bundle (bundleIn), blockLimit (maxBlockSize)
{
    ports = std::make_unique<Ports> (bundle, uridMap, maxBlockSize);

    auto blockLength = (std::int32_t)maxBlockSize;
    const LV2_Options_Option options[]{
        { LV2_OPTIONS_INSTANCE, 0, uridMap.map (LV2_BUF_SIZE__maxBlockLength), sizeof (blockLength),
          uridMap.map (LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature{ LV2_URID__map, uridMap.mapFeature() };
    const LV2_Feature unmapFeature{ LV2_URID__unmap, uridMap.unmapFeature() };
    const LV2_Feature optionsFeature{ LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* const features[]{ &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    instance = lilv_plugin_instantiate (bundle.plugin(), sampleRate, features);

    if (instance == nullptr)
        throw HostError ("the plug-in " + bundle.uri() + " could not be instantiated");

    // Every URID the plug-in will announce values under is mapped by now.
    ports->announcedByUrid.assign (uridMap.size() + 1, std::numeric_limits<float>::quiet_NaN());
    ports->lastAnnouncements.reserve (sequenceBytes / 64);
    queuedValues.reserve (256);
    connectPorts();
    lilv_instance_activate (instance);
}

Lv2Instance::~Lv2Instance()
{
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

void Lv2Instance::connectPorts()
{
    lilv_instance_connect_port (instance, ports->atomIn, ports->input.data());
    lilv_instance_connect_port (instance, ports->atomOut, ports->output.data());
    lilv_instance_connect_port (instance, ports->latency, &ports->latencyValue);
    lilv_instance_connect_port (instance, ports->freeWheeling, &ports->freeWheelingValue);
    lilv_instance_connect_port (instance, ports->enabled, &ports->enabledValue);
}

void Lv2Instance::queueValue (const std::string& parameterUri, float value)
{
    bundle.parameter (parameterUri);
    queuedValues.emplace_back (uridMap.map (parameterUri), value);
}

void Lv2Instance::queueGet()
{
    getQueued = true;
    getProperty = 0;
}

void Lv2Instance::queueGetOf (const std::string& parameterUri)
{
    bundle.parameter (parameterUri);
    getQueued = true;
    getProperty = uridMap.map (parameterUri);
}

void Lv2Instance::setEnabled (bool isEnabled)
{
    ports->enabledValue = isEnabled ? 1.0f : 0.0f;
}

void Lv2Instance::writeQueuedMessages()
{
    auto& forge = ports->forge;
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (ports->input.data()), sequenceBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    for (const auto& [property, value] : queuedValues)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, ports->patchSet);
        lv2_atom_forge_key (&forge, ports->patchProperty);
        lv2_atom_forge_urid (&forge, property);
        lv2_atom_forge_key (&forge, ports->patchValue);
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
    }

    if (getQueued)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, ports->patchGet);
        if (getProperty != 0)
        {
            lv2_atom_forge_key (&forge, ports->patchProperty);
            lv2_atom_forge_urid (&forge, getProperty);
        }
        lv2_atom_forge_pop (&forge, &object);
    }

    lv2_atom_forge_pop (&forge, &sequence);
    queuedValues.clear();
    getQueued = false;

    // An output sequence is handed over as an empty chunk of its whole capacity.
    auto* output = ports->outputSequence();
    output->atom.type = ports->atomChunk;
    output->atom.size = (std::uint32_t)ports->notifyCapacity;

    if (ports->notifyCapacity + sizeof (LV2_Atom) < sequenceBytes)
        std::fill_n (ports->guardStart(), guardBytes, guardByte);
}

void Lv2Instance::setNotifyCapacity (std::size_t bytes)
{
    if (bytes < sizeof (LV2_Atom_Sequence_Body) || bytes + sizeof (LV2_Atom) + guardBytes > sequenceBytes)
        throw HostError ("a notify capacity of " + std::to_string (bytes) + " bytes is out of this host's range");
    ports->notifyCapacity = bytes;
}

void Lv2Instance::checkNotifyCapacityKept()
{
    if (ports->notifyCapacity + sizeof (LV2_Atom) < sequenceBytes &&
        std::any_of (ports->guardStart(), ports->guardStart() + guardBytes, [] (auto b) { return b != guardByte; }))
        throw HostError ("the plug-in wrote past the " + std::to_string (ports->notifyCapacity) +
                         " bytes of its notify output");

    if (ports->outputSequence()->atom.size > ports->notifyCapacity)
        throw HostError ("the plug-in's notify output claims more than its capacity");
}

void Lv2Instance::readAnnouncements()
{
    const auto* output = ports->outputSequence();
    ports->lastAnnouncements.clear();

    if (output->atom.type == ports->atomChunk)
        return;

    for (auto* event = lv2_atom_sequence_begin (&output->body);
         !lv2_atom_sequence_is_end (&output->body, output->atom.size, event); event = lv2_atom_sequence_next (event))
    {
        if (event->body.type != ports->atomObject)
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != ports->patchSet)
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, ports->patchProperty, &property, ports->patchValue, &value, 0);

        if (property == nullptr || value == nullptr || property->type != ports->atomUrid ||
            value->type != ports->atomFloat)
            continue;

        const auto urid = reinterpret_cast<const LV2_Atom_URID*> (property)->body;

        const auto announced = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        ports->lastAnnouncements.emplace_back (urid, announced);

        if (urid < ports->announcedByUrid.size())
            ports->announcedByUrid[urid] = announced;
    }
}

void Lv2Instance::run (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples)
{
    if (numSamples > blockLimit)
        throw HostError ("a block of " + std::to_string (numSamples) + " samples is more than the " +
                         std::to_string (blockLimit) + " announced");

    for (size_t channel = 0; channel < 2; ++channel)
    {
        const auto* in = channel < inputs.size() ? inputs[channel] : ports->silence.data();
        auto* out = channel < outputs.size() ? outputs[channel] : ports->scratch.data();
        lilv_instance_connect_port (instance, ports->audioIn[channel], const_cast<float*> (in));
        lilv_instance_connect_port (instance, ports->audioOut[channel], out);
    }

    writeQueuedMessages();
    lilv_instance_run (instance, (std::uint32_t)numSamples);
    checkNotifyCapacityKept();
    readAnnouncements();
}

void Lv2Instance::exchangeMessages()
{
    run ({}, {}, 0);
}

std::map<std::string, float> Lv2Instance::announcedValues() const
{
    std::map<std::string, float> values;
    for (LV2_URID urid = 1; urid < ports->announcedByUrid.size(); ++urid)
        if (!std::isnan (ports->announcedByUrid[urid]))
            values[uridMap.unmap (urid)] = ports->announcedByUrid[urid];
    return values;
}

std::vector<std::pair<std::string, float>> Lv2Instance::announcementsOfLastRun() const
{
    std::vector<std::pair<std::string, float>> announcements;
    for (const auto& [urid, value] : ports->lastAnnouncements)
        announcements.emplace_back (uridMap.unmap (urid), value);
    return announcements;
}

std::map<std::string, float> Lv2Instance::askForValues()
{
    std::fill (ports->announcedByUrid.begin(), ports->announcedByUrid.end(), std::numeric_limits<float>::quiet_NaN());
    queueGet();
    exchangeMessages();
    return announcedValues();
}

const LV2_State_Interface& Lv2Instance::stateInterface() const
{
    const auto* state =
        static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));

    if (state == nullptr || state->save == nullptr || state->restore == nullptr)
        throw HostError ("the plug-in offers no state interface");

    return *state;
}

LV2_Handle Lv2Instance::handle() const
{
    return lilv_instance_get_handle (instance);
}

std::vector<Lv2StateProperty> Lv2Instance::saveState()
{
    struct Context
    {
        UridMap& urids;
        std::vector<Lv2StateProperty> properties;
    } context{ uridMap, {} };

    const auto store = [] (LV2_State_Handle handle, std::uint32_t key, const void* value, size_t size,
                           std::uint32_t type, std::uint32_t flags) -> LV2_State_Status
    {
        auto& self = *static_cast<Context*> (handle);
        const auto* bytes = static_cast<const std::uint8_t*> (value);
        self.properties.push_back ({ self.urids.unmap (key), self.urids.unmap (type), { bytes, bytes + size }, flags });
        return LV2_STATE_SUCCESS;
    };

    const LV2_Feature* const noFeatures[]{ nullptr };
    const auto status =
        stateInterface().save (handle(), store, &context, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, noFeatures);

    if (status != LV2_STATE_SUCCESS)
        throw HostError ("the plug-in did not save its state (status " + std::to_string (status) + ")");

    return context.properties;
}

LV2_State_Status Lv2Instance::restoreState (const std::vector<Lv2StateProperty>& properties)
{
    struct Context
    {
        UridMap& urids;
        const std::vector<Lv2StateProperty>& properties;
    } context{ uridMap, properties };

    const auto retrieve = [] (LV2_State_Handle handle, std::uint32_t key, size_t* size, std::uint32_t* type,
                              std::uint32_t* flags) -> const void*
    {
        auto& self = *static_cast<Context*> (handle);
        for (const auto& property : self.properties)
        {
            if (self.urids.map (property.key) != key)
                continue;

            *size = property.value.size();
            *type = self.urids.map (property.type);
            *flags = property.flags;
            return property.value.data();
        }
        return nullptr;
    };

    const LV2_Feature* const noFeatures[]{ nullptr };
    return stateInterface().restore (handle(), retrieve, &context, 0, noFeatures);
}

bool Lv2Instance::restoreStateFile (const std::string& path)
{
    auto* state = lilv_state_new_from_file (bundle.lilvWorld(), uridMap.mapFeature(), nullptr, path.c_str());

    if (state == nullptr)
        return false;

    lilv_state_restore (state, instance, nullptr, nullptr, 0, nullptr);
    lilv_state_free (state);
    return true;
}

void Lv2Instance::applyPreset (const std::string& presetUri)
{
    // The manifest only lists a preset; its state is in the file the listing points to, which a
    // host loads before applying it. Without it, lilv makes an empty state that changes nothing.
    const Node preset (lilv_new_uri (bundle.lilvWorld(), presetUri.c_str()));
    const Node stateProperty (lilv_new_uri (bundle.lilvWorld(), LV2_STATE__state));
    lilv_world_load_resource (bundle.lilvWorld(), preset.get());

    if (!lilv_world_ask (bundle.lilvWorld(), preset.get(), stateProperty.get(), nullptr))
        throw HostError ("the bundle holds no state for the preset " + presetUri);

    auto* state = lilv_state_new_from_world (bundle.lilvWorld(), uridMap.mapFeature(), preset.get());
    if (state == nullptr)
        throw HostError ("lilv cannot read the state of the preset " + presetUri);

    lilv_state_restore (state, instance, nullptr, nullptr, 0, nullptr);
    lilv_state_free (state);
}

std::string defaultLv2BundlePath()
{
    return MORVELT_DEFAULT_LV2_BUNDLE;
}

} // namespace morvelt::host
