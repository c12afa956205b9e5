#pragma once

// Parameters as the host sees them, addressed by the plug-in's string IDs or titles.

#include "PluginHost.h"

#include <ostream>
#include <string>

namespace morvelt::render
{
class ParameterTable
{
public:
    explicit ParameterTable (host::Plugin& pluginIn) : plugin (pluginIn) {}

    const host::ParameterDescription& find (const std::string& key) const;

    // Sets a value in the parameter's units, or a choice name, and says when the plug-in clamps it.
    void set (const std::string& key, const std::string& text) const;

    // In the order a VST3 host lists them; LV2 keeps no order among a plug-in's parameters.
    void print (std::ostream& out) const;

private:
    host::Plugin& plugin;
};
} // namespace morvelt::render
