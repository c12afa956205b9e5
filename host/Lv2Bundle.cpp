/*
 * Reads a single LV2 bundle through lilv and turns its Turtle into plain C++ values. The
 * constructor loads the bundle into a private world, insists on exactly one plug-in and reads the
 * parameter list once; the remaining queries go back to that world when called. The plug-in
 * pointer belongs to the world, so it is valid only while the Lv2Bundle lives, whereas strings and
 * parameters are copies. Nodes that lilv hands over are held in Node or Nodes, while borrowed ones
 * stay raw pointers.
 */
#include "Lv2Bundle.h"

#include "HostError.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace morvelt::host
{
namespace
{
constexpr auto rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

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

// Looks up one value of the predicate for the subject, or gives an empty string if there is none.
// The text is copied before the node that holds it is freed.
std::string stringOf (LilvWorld* world, const LilvNode* subject, const char* predicate)
{
    const Node property (lilv_new_uri (world, predicate));
    const Node value (lilv_world_get (world, subject, property.get(), nullptr));
    return value.get() != nullptr ? lilv_node_as_string (value.get()) : "";
}

std::vector<std::pair<std::string, float>> scalePointsOf (const LilvPlugin* plugin, const LilvPort* port)
{
    auto* points = lilv_port_get_scale_points (plugin, port);
    std::vector<std::pair<std::string, float>> result;

    LILV_FOREACH (scale_points, i, points)
    {
        const auto* point = lilv_scale_points_get (points, i);
        // The label and value nodes belong to the collection, so they are copied before it is
        // freed below.
        result.emplace_back (lilv_node_as_string (lilv_scale_point_get_label (point)),
                             lilv_node_as_float (lilv_scale_point_get_value (point)));
    }

    lilv_scale_points_free (points);

    // Turtle keeps no order among a subject's values; a host lists the choices by value.
    std::sort (result.begin(), result.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });
    return result;
}

std::vector<std::string> portPropertiesOf (LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port)
{
    const Node portProperty (lilv_new_uri (world, LV2_CORE__portProperty));
    const Nodes properties (lilv_port_get_value (plugin, port, portProperty.get()));
    std::vector<std::string> result;

    LILV_FOREACH (nodes, i, properties.get())
    result.emplace_back (lilv_node_as_uri (lilv_nodes_get (properties.get(), i)));

    // Sorted so that the list does not depend on the order in which lilv returns the properties.
    std::sort (result.begin(), result.end());
    return result;
}

std::string unitOf (LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port)
{
    const Node unit (lilv_new_uri (world, LV2_UNITS__unit));
    const Nodes units (lilv_port_get_value (plugin, port, unit.get()));
    // A port with several units reports only the first.
    return units.get() != nullptr && lilv_nodes_size (units.get()) > 0
               ? lilv_node_as_uri (lilv_nodes_get_first (units.get()))
               : "";
}
} // namespace

// Labels are compared exactly and come before numbers: if a choice labelled "2" has the value 1,
// the text "2" gives 1. Otherwise the leading number counts, so "12.5 dB" gives 12.5, and text
// without one gives 0. The result is not limited to the parameter's range.
float lv2ValueOf (const Lv2Parameter& parameter, const std::string& text)
{
    for (const auto& [label, pointValue] : parameter.scalePoints)
        if (label == text)
            return pointValue;

    return (float)std::strtod (text.c_str(), nullptr);
}

//==============================================================================
Lv2Bundle::Lv2Bundle (const std::string& pathIn) : bundlePath (pathIn)
{
    const auto manifest = std::filesystem::path (bundlePath) / "manifest.ttl";

    // Checked before the world is created, so this throw has nothing to free.
    if (!std::filesystem::is_regular_file (manifest))
        throw HostError ("no LV2 manifest at " + manifest.string() + " (is " + bundlePath + " a built .lv2 bundle?)");

    world = lilv_world_new();
    // lilv expects a bundle's URI to be absolute and to end in a slash, since names in the
    // manifest resolve against it. With /home as the working directory, x.lv2 becomes
    // /home/x.lv2/.
    const auto folder = std::filesystem::absolute (bundlePath).string() + "/";
    const Node bundleUri (lilv_new_file_uri (world, nullptr, folder.c_str()));
    // Loads this bundle alone rather than all installed ones, so the count below covers only what
    // it describes.
    lilv_world_load_bundle (world, bundleUri.get());

    const auto* plugins = lilv_world_get_all_plugins (world);

    if (lilv_plugins_size (plugins) != 1)
    {
        // A destructor does not run for an object whose constructor throws, so the world is freed
        // by hand here.
        lilv_world_free (world);
        throw HostError (bundlePath + " does not describe exactly one LV2 plug-in");
    }

    lilvPlugin = lilv_plugins_get (plugins, lilv_plugins_begin (plugins));

    // The manifest names the files that describe the plug-in; a host reads them before asking.
    lilv_world_load_resource (world, lilv_plugin_get_uri (lilvPlugin));
    // Has to come last, as it reads through both world and lilvPlugin.
    parameterList = readParameters();
}

Lv2Bundle::~Lv2Bundle()
{
    // Frees the plug-in's data too, so pointers obtained from plugin() or lilvWorld() end here.
    lilv_world_free (world);
}

std::string Lv2Bundle::uri() const
{
    // This node belongs to the plug-in and must not be freed, unlike the name node below, which
    // the caller owns.
    return lilv_node_as_uri (lilv_plugin_get_uri (lilvPlugin));
}

std::string Lv2Bundle::name() const
{
    const Node nameNode (lilv_plugin_get_name (lilvPlugin));
    return nameNode.get() != nullptr ? lilv_node_as_string (nameNode.get()) : "";
}

// Walks all ports but keeps only the parameters, so a position in the result is not a port index.
// With audio ports at 0 and 1 and a gain control at 2, gain is the first entry and its portIndex
// is 2.
std::vector<Lv2Parameter> Lv2Bundle::readParameters() const
{
    const Node inputPort (lilv_new_uri (world, LV2_CORE__InputPort));
    const Node controlPort (lilv_new_uri (world, LV2_CORE__ControlPort));
    const Node designation (lilv_new_uri (world, LV2_CORE__designation));
    std::vector<Lv2Parameter> result;

    for (std::uint32_t index = 0; index < lilv_plugin_get_num_ports (lilvPlugin); ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (lilvPlugin, index);
        const Nodes designations (lilv_port_get_value (lilvPlugin, port, designation.get()));

        // Leaves out audio and event ports, outputs, and controls with a designated role, such as
        // lv2:enabled, which a host drives itself.
        if (!lilv_port_is_a (lilvPlugin, port, inputPort.get()) ||
            !lilv_port_is_a (lilvPlugin, port, controlPort.get()) || lilv_nodes_size (designations.get()) > 0)
            continue;

        Lv2Parameter parameter;
        parameter.symbol = lilv_node_as_string (lilv_port_get_symbol (lilvPlugin, port));
        const Node name (lilv_port_get_name (lilvPlugin, port));
        parameter.label = name.get() != nullptr ? lilv_node_as_string (name.get()) : "";
        parameter.portIndex = index;

        LilvNode *defaultNode = nullptr, *minimumNode = nullptr, *maximumNode = nullptr;
        lilv_port_get_range (lilvPlugin, port, &defaultNode, &minimumNode, &maximumNode);
        // lilv_port_get_range hands over new nodes, so they get owners at once; a value the port
        // does not state stays null.
        const Node defaultValue (defaultNode), minimum (minimumNode), maximum (maximumNode);
        parameter.minimum = minimum.get() != nullptr ? lilv_node_as_float (minimum.get()) : 0.0f;
        parameter.maximum = maximum.get() != nullptr ? lilv_node_as_float (maximum.get()) : 1.0f;
        // Relies on the minimum set just above: a port with a minimum of -24 and no default starts
        // at -24.
        parameter.defaultValue =
            defaultValue.get() != nullptr ? lilv_node_as_float (defaultValue.get()) : parameter.minimum;

        parameter.scalePoints = scalePointsOf (lilvPlugin, port);
        parameter.unit = unitOf (world, lilvPlugin, port);
        parameter.properties = portPropertiesOf (world, lilvPlugin, port);
        result.push_back (std::move (parameter));
    }

    return result;
}

// The reference points into parameterList, which does not change after construction, so it holds
// as long as the bundle does. An unknown symbol throws.
const Lv2Parameter& Lv2Bundle::parameter (const std::string& symbol) const
{
    for (const auto& parameter : parameterList)
        if (parameter.symbol == symbol)
            return parameter;

    throw HostError ("the plug-in has no parameter port \"" + symbol + "\"");
}

std::vector<Lv2Preset> Lv2Bundle::presets() const
{
    const Node presetClass (lilv_new_uri (world, LV2_PRESETS__Preset));
    const Nodes related (lilv_plugin_get_related (lilvPlugin, presetClass.get()));
    std::vector<Lv2Preset> result;

    LILV_FOREACH (nodes, i, related.get())
    {
        const auto* preset = lilv_nodes_get (related.get(), i);
        // Loads the preset's own data first, because its label may be written there and not in the
        // manifest. This adds to the shared world even though the method is const.
        lilv_world_load_resource (world, preset);
        result.push_back ({ lilv_node_as_uri (preset), stringOf (world, preset, rdfsLabel) });
    }

    return result;
}

// Searches all ports, so it also finds audio, event and designated ports that parameter() does not
// know.
std::uint32_t Lv2Bundle::portIndex (const std::string& symbol) const
{
    const Node symbolNode (lilv_new_string (world, symbol.c_str()));
    const auto* port = lilv_plugin_get_port_by_symbol (lilvPlugin, symbolNode.get());

    if (port == nullptr)
        throw HostError ("the plug-in has no port \"" + symbol + "\"");

    return lilv_port_get_index (lilvPlugin, port);
}

LilvState* Lv2Bundle::presetState (const std::string& presetUri, LV2_URID_Map* map) const
{
    // The manifest only lists a preset; its state is in the file the listing points to, which a
    // host loads before applying it. Without it, lilv makes an empty state that changes nothing.
    const Node preset (lilv_new_uri (world, presetUri.c_str()));
    const Node stateProperty (lilv_new_uri (world, LV2_STATE__state));
    lilv_world_load_resource (world, preset.get());

    // The null object matches any value, so this only asks whether the preset has a state at all.
    if (!lilv_world_ask (world, preset.get(), stateProperty.get(), nullptr))
        throw HostError ("the bundle holds no state for the preset " + presetUri);

    // The state stores its keys and types as numbers from this map, so the plug-in instance it is
    // applied to has to use the same map.
    auto* state = lilv_state_new_from_world (world, map, preset.get());
    if (state == nullptr)
        throw HostError ("lilv cannot read the state of the preset " + presetUri);

    return state;
}

std::string defaultLv2BundlePath()
{
    // The build supplies this path as a macro, so it is fixed at compile time and not searched for
    // at run time.
    return MORVELT_DEFAULT_LV2_BUNDLE;
}

} // namespace morvelt::host
