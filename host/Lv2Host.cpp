/*
 * Runs one LV2 plug-in instance through lilv and plays the host's part around it. The host owns
 * the memory behind the ports: setters only write into it, and the plug-in sees a new value at its
 * next run. State travels the other way, through the plug-in's save and restore callbacks, with
 * URIs turned into numbers and back by the instance's own UridMap. Presets and state files go
 * through lilv, which also reports port values that are written into the same memory. The bundle
 * is held by reference and must outlive the instance.
 */
#include "Lv2Host.h"

#include "HostError.h"

#include <juce_audio_processors/juce_audio_processors.h>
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
#include <lv2/state/state.h>

#include <algorithm>

namespace morvelt::host
{
namespace
{
// The plug-in asks for at least 8984 bytes on each atom port.
constexpr std::size_t sequenceBytes = 64 * 1024;

// The parameters' values in the state the plug-in saves: its processor's blob ("VC2!", size, XML),
// which the framework's client stores as base64 text.
std::map<std::string, float> valuesInState (const std::vector<Lv2StateProperty>& state, const std::string& stateKey)
{
    // The first property with the key decides; later ones are not looked at.
    for (const auto& property : state)
    {
        if (property.key != stateKey)
            continue;

        juce::MemoryBlock blob;
        const auto* chars = reinterpret_cast<const char*> (property.value.data());
        // The text ends at the first NUL, or at the end of the value if it has none, so a value
        // stored without a terminator is not read past its end.
        const auto text =
            juce::String::fromUTF8 (chars, (int)(std::find (chars, chars + property.value.size(), '\0') - chars));
        // Text that is not base64 and a blob that holds no XML both end as null and give the same
        // error below.
        const auto xml = blob.fromBase64Encoding (text)
                             ? juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int)blob.getSize())
                             : nullptr;

        if (xml == nullptr)
            throw HostError ("the plug-in's saved state cannot be read");

        // If an id occurs twice, the last value wins; a PARAM without a value attribute counts as
        // 0.
        std::map<std::string, float> values;
        for (const auto* parameter : xml->getChildWithTagNameIterator ("PARAM"))
            values[parameter->getStringAttribute ("id").toStdString()] = (float)parameter->getDoubleAttribute ("value");
        return values;
    }

    throw HostError ("the plug-in saved no " + stateKey);
}
} // namespace

//==============================================================================
UridMap::UridMap()
{
    // Both feature structs carry this object's address, so it has to stay where it is while a
    // plug-in uses them. The lambdas capture nothing, which lets them become plain C function
    // pointers.
    mapData.handle = this;
    mapData.map = [] (LV2_URID_Map_Handle handle, const char* uri)
    { return static_cast<UridMap*> (handle)->map (uri); };
    unmapData.handle = this;
    unmapData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        // Reads the list directly instead of calling unmap(), whose returned copy would be gone
        // before the plug-in could read its characters.
        const auto& all = static_cast<UridMap*> (handle)->uris;
        return urid >= 1 && urid <= all.size() ? all[urid - 1].c_str() : nullptr;
    };
}

// Numbers start at 1, because LV2 keeps 0 for no URID. The first URI gets 1, the second 2, and
// asking for the first again gives 1 without adding anything. The number minus one is therefore
// the URI's index in uris.
LV2_URID UridMap::map (const std::string& uri)
{
    const auto [it, added] = ids.try_emplace (uri, (LV2_URID)(uris.size() + 1));
    if (added)
        uris.push_back (uri);
    return it->second;
}

std::string UridMap::unmap (LV2_URID urid) const
{
    // A number that was never handed out, 0 included, gives an empty string.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1] : std::string();
}

//==============================================================================
struct Lv2Instance::Ports
{
    // Looks up the fixed ports by symbol and sizes the buffers once. Silence and scratch hold
    // maxBlock samples, which is why run refuses longer blocks. Each atom buffer has 65536 / 8 =
    // 8192 words.
    Ports (const Lv2Bundle& bundle, UridMap& urids, int maxBlock)
        : audioIn{ bundle.portIndex ("audio_in_1"), bundle.portIndex ("audio_in_2") },
          audioOut{ bundle.portIndex ("audio_out_1"), bundle.portIndex ("audio_out_2") },
          atomIn (bundle.portIndex ("in")), atomOut (bundle.portIndex ("out")), latency (bundle.portIndex ("latency")),
          freeWheeling (bundle.portIndex ("freeWheeling")), enabled (bundle.portIndex ("enabled")),
          silence ((size_t)maxBlock, 0.0f), scratch ((size_t)maxBlock, 0.0f),
          input (sequenceBytes / sizeof (std::uint64_t)), output (sequenceBytes / sizeof (std::uint64_t)),
          atomChunk (urids.map (LV2_ATOM__Chunk)), atomSequence (urids.map (LV2_ATOM__Sequence)),
          atomFloat (urids.map (LV2_ATOM__Float))
    {
        // Every parameter port starts at its declared default. Slot i belongs to the bundle's
        // parameter i, and the other methods rely on that order. The vector must not grow after
        // connectPorts, since the plug-in then holds pointers to its slots.
        for (const auto& parameter : bundle.parameters())
            parameterValues.push_back (parameter.defaultValue);
    }

    LV2_Atom_Sequence* inputSequence() { return reinterpret_cast<LV2_Atom_Sequence*> (input.data()); }
    LV2_Atom_Sequence* outputSequence() { return reinterpret_cast<LV2_Atom_Sequence*> (output.data()); }

    // No messages for the plug-in, and the whole output for its own.
    void prepareSequences()
    {
        // An empty sequence: the size counts the body header alone, with no event after it.
        auto* in = inputSequence();
        in->atom.type = atomSequence;
        in->atom.size = sizeof (LV2_Atom_Sequence_Body);
        in->body.unit = 0;
        in->body.pad = 0;

        // The output port starts as a chunk whose size tells the plug-in how much room it has:
        // 65536 bytes less the 8-byte atom header, so 65528. The plug-in may write its own header
        // over this, so it is set again before each run.
        auto* out = outputSequence();
        out->atom.type = atomChunk;
        out->atom.size = (std::uint32_t) (sequenceBytes - sizeof (LV2_Atom));
    }

    std::uint32_t audioIn[2], audioOut[2], atomIn, atomOut, latency, freeWheeling, enabled;
    float latencyValue = 0.0f, freeWheelingValue = 0.0f, enabledValue = 1.0f;
    std::vector<float> parameterValues; // in the order of the bundle's parameters
    // Silence is handed out for missing inputs and must stay all zeros; scratch takes output
    // nobody wants, and its contents mean nothing.
    std::vector<float> silence, scratch;
    std::vector<std::uint64_t> input, output; // 64-bit words: atoms are 8-byte aligned
    LV2_URID atomChunk, atomSequence, atomFloat;
};

namespace
{
// The block length as the host tells it, in the form the host's own type has.
struct BlockLengthOption
{
    // Fills both lengths and lets the option point at the one the form asks for. The caller leaves
    // the option out altogether when the form is untold.
    BlockLengthOption (int maxBlockSize, Lv2HostFeatures::BlockLength form, UridMap& urids)
        : length32 (maxBlockSize), length64 (maxBlockSize)
    {
        const auto wide = form == Lv2HostFeatures::BlockLength::int64;
        // The type is Int in both forms; only the size, 4 or 8 bytes, tells the plug-in which one
        // it got.
        options[0] = { LV2_OPTIONS_INSTANCE,
                       0,
                       urids.map (LV2_BUF_SIZE__maxBlockLength),
                       wide ? (std::uint32_t)sizeof (length64) : (std::uint32_t)sizeof (length32),
                       urids.map (LV2_ATOM__Int),
                       wide ? static_cast<const void*> (&length64) : &length32 };
        // A zeroed entry ends the list.
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
    }

    std::int32_t length32;
    std::int64_t length64;
    // These point at the lengths in this same object, so a copy would still refer to the
    // original's.
    LV2_Options_Option options[2];
};
} // namespace

Lv2Instance::Lv2Instance (const Lv2Bundle& bundleIn, double sampleRate, int maxBlockSize, Lv2HostFeatures features)
    : bundle (bundleIn), blockLimit (maxBlockSize)
{
    // Built before the plug-in, because connectPorts needs the buffers. Its atom types are
    // numbered even when the plug-in is not offered the map.
    ports = std::make_unique<Ports> (bundle, uridMap, maxBlockSize);

    // The option and the feature structs are locals that last until the constructor returns. The
    // map and unmap data they lead to belong to uridMap and last as long as the instance.
    const BlockLengthOption blockLength (maxBlockSize, features.blockLength, uridMap);
    const LV2_Feature mapFeature{ LV2_URID__map, uridMap.mapFeature() };
    const LV2_Feature unmapFeature{ LV2_URID__unmap, uridMap.unmapFeature() };
    const LV2_Feature optionsFeature{ LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (blockLength.options) };
    const LV2_Feature boundedFeature{ LV2_BUF_SIZE__boundedBlockLength, nullptr };

    std::vector<const LV2_Feature*> given;
    if (features.uridMap)
        given.insert (given.end(), { &mapFeature, &unmapFeature });
    if (features.blockLength != Lv2HostFeatures::BlockLength::untold)
        given.push_back (&optionsFeature);
    if (features.boundedBlockLength)
        given.push_back (&boundedFeature);
    given.push_back (nullptr);

    instance = lilv_plugin_instantiate (bundle.plugin(), sampleRate, given.data());

    if (instance == nullptr)
        throw HostError ("the plug-in " + bundle.uri() + " could not be instantiated");

    // Audio ports are not connected here but in run, where the buffers are known.
    connectPorts (features);
    lilv_instance_activate (instance);
}

// The plug-in is deactivated and freed while the port buffers and the URID map still exist, since
// members are destroyed after this body.
Lv2Instance::~Lv2Instance()
{
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

// These connections are made once and hold for the instance's life, because the memory behind them
// does not move. Without the atomPorts feature the two atom ports stay unconnected.
void Lv2Instance::connectPorts (const Lv2HostFeatures& features)
{
    if (features.atomPorts)
    {
        lilv_instance_connect_port (instance, ports->atomIn, ports->input.data());
        lilv_instance_connect_port (instance, ports->atomOut, ports->output.data());
    }

    lilv_instance_connect_port (instance, ports->latency, &ports->latencyValue);
    lilv_instance_connect_port (instance, ports->freeWheeling, &ports->freeWheelingValue);
    lilv_instance_connect_port (instance, ports->enabled, &ports->enabledValue);

    for (size_t i = 0; i < bundle.parameters().size(); ++i)
        lilv_instance_connect_port (instance, bundle.parameters()[i].portIndex, &ports->parameterValues[i]);
}

// The value is stored as given, with no clamping to the parameter's range.
void Lv2Instance::setValue (const std::string& symbol, float value)
{
    setPortValue (bundle.parameter (symbol).portIndex, value);
}

float Lv2Instance::value (const std::string& symbol) const
{
    const auto& parameters = bundle.parameters();
    const auto& parameter = bundle.parameter (symbol);
    // The distance from the start of the list is the slot: the third parameter gives 2. This works
    // only because bundle.parameter returns a reference into the very list that
    // bundle.parameters() returns.
    return ports->parameterValues[(size_t)(&parameter - parameters.data())];
}

std::map<std::string, float> Lv2Instance::portValues() const
{
    std::map<std::string, float> values;
    for (size_t i = 0; i < bundle.parameters().size(); ++i)
        values[bundle.parameters()[i].symbol] = ports->parameterValues[i];
    return values;
}

// Writes the slot the port is connected to and does not call the plug-in. Ports that are no
// parameter's, such as latency or audio, are left alone and give false.
bool Lv2Instance::setPortValue (std::uint32_t portIndex, float value)
{
    const auto& parameters = bundle.parameters();
    const auto parameter = std::find_if (parameters.begin(), parameters.end(),
                                         [portIndex] (const auto& p) { return p.portIndex == portIndex; });

    if (parameter == parameters.end())
        return false;

    ports->parameterValues[(size_t)(parameter - parameters.begin())] = value;
    return true;
}

void Lv2Instance::setEnabled (bool isEnabled)
{
    ports->enabledValue = isEnabled ? 1.0f : 0.0f;
}

void Lv2Instance::run (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples)
{
    // Checked before any port is touched, as the silence and scratch buffers are no longer than
    // blockLimit.
    if (numSamples > blockLimit)
        throw HostError ("a block of " + std::to_string (numSamples) + " samples is more than the " +
                         std::to_string (blockLimit) + " this host hands over");

    // Connected anew for each block, since the caller's buffers may differ. With one input and one
    // output, channel 0 uses them and channel 1 gets silence and scratch. Channels past the second
    // are ignored.
    for (size_t channel = 0; channel < 2; ++channel)
    {
        const auto* in = channel < inputs.size() ? inputs[channel] : ports->silence.data();
        auto* out = channel < outputs.size() ? outputs[channel] : ports->scratch.data();
        lilv_instance_connect_port (instance, ports->audioIn[channel], const_cast<float*> (in));
        lilv_instance_connect_port (instance, ports->audioOut[channel], out);
    }

    // Must come before the run, which would otherwise find the output header as the last run left
    // it.
    ports->prepareSequences();
    lilv_instance_run (instance, (std::uint32_t)numSamples);
}

void Lv2Instance::runEmptyBlock()
{
    run ({}, {}, 0);
}

std::map<std::string, float> Lv2Instance::heldValues()
{
    // Makes the plug-in save its whole state on each call, and throws when the state lacks this
    // property.
    return valuesInState (saveState(), bundle.uri() + ":StateString");
}

void Lv2Instance::takeHeldValues()
{
    // The IDs in the saved state serve as port symbols here. Without this step the next run would
    // hand the plug-in the ports' old values.
    for (const auto& [id, held] : heldValues())
        setValue (id, held);
}

const LV2_State_Interface& Lv2Instance::stateInterface() const
{
    const auto* state =
        static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));

    // Checking save and restore here lets callers use either without a test of their own.
    if (state == nullptr || state->save == nullptr || state->restore == nullptr)
        throw HostError ("the plug-in offers no state interface");

    return *state;
}

LV2_Handle Lv2Instance::handle() const
{
    return lilv_instance_get_handle (instance);
}

// The plug-in calls store once for each property during save. Keys and types are kept as URIs, not
// numbers, so the result can be restored into another instance whose map numbers them differently.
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
        // The bytes are copied, because the plug-in's pointer need not stay valid once store
        // returns.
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

// The reverse of saveState: the plug-in asks for keys by number, and the stored URIs are mapped to
// this instance's numbers to find them. A failure comes back as the status, where saveState
// throws. The ports keep their values; takeHeldValues brings them in line.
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
            // Points into the caller's properties without a copy, so it is good only until restore
            // returns. A key that was not stored gives null.
            return property.value.data();
        }
        return nullptr;
    };

    const LV2_Feature* const noFeatures[]{ nullptr };
    return stateInterface().restore (handle(), retrieve, &context, 0, noFeatures);
}

bool Lv2Instance::restoreStateFile (const std::string& path)
{
    // Reading with this instance's map gives the state's types the numbers that
    // setPortValueFromState compares against.
    auto* state = lilv_state_new_from_file (bundle.lilvWorld(), uridMap.mapFeature(), nullptr, path.c_str());

    if (state == nullptr)
        return false;

    restore (state);
    return true;
}

void Lv2Instance::applyPreset (const std::string& presetUri)
{
    // restore frees the state it is given, so nothing is left to release here.
    restore (bundle.presetState (presetUri, uridMap.mapFeature()));
}

void Lv2Instance::applyPresetPortValues (const std::string& presetUri)
{
    auto* state = bundle.presetState (presetUri, uridMap.mapFeature());
    // Only the port slots change; the plug-in's restore is not called, and it sees the values at
    // its next run.
    lilv_state_emit_port_values (state, setPortValueFromState, this);
    lilv_state_free (state);
}

// As a host restores a state with lilv: the plug-in's own state through its state interface, and
// the port values the state holds into the host's ports.
void Lv2Instance::restore (LilvState* state)
{
    lilv_state_restore (state, instance, setPortValueFromState, this, 0, nullptr);
    // Takes ownership: the state is gone afterwards, and callers must not use it again.
    lilv_state_free (state);
}

void Lv2Instance::setPortValueFromState (const char* symbol, void* instance, const void* value, std::uint32_t size,
                                         std::uint32_t type)
{
    // lilv passes back the pointer it was given as user data, here the Lv2Instance and not the
    // LilvInstance. Values that are not floats and symbols that match no parameter are skipped
    // without an error.
    auto& host = *static_cast<Lv2Instance*> (instance);
    if (size == sizeof (float) && type == host.ports->atomFloat)
        for (const auto& parameter : host.bundle.parameters())
            if (parameter.symbol == symbol)
                host.setPortValue (parameter.portIndex, *static_cast<const float*> (value));
}

} // namespace morvelt::host
