/*
 * Looks parameters up in the loaded plug-in and turns its parameter errors into usage errors. set
 * goes through find first, so an unknown key is answered with the list of valid ones, and print
 * walks the same ID list as that message. The table keeps no values of its own; it asks the
 * plug-in on each call.
 */
#include "ParameterTable.h"

#include "FactoryPresets.h"
#include "RenderOptions.h"

#include <iostream>

namespace morvelt::render
{
using namespace morvelt::host;
using morvelt::presets::parameterIds;

namespace
{
std::string choicesOf (const ParameterDescription& parameter)
{
    std::string choices;
    for (const auto& choice : parameter.choices)
        choices += (choices.empty() ? "" : ", ") + choice;
    return choices;
}
} // namespace

const ParameterDescription& ParameterTable::find (const std::string& key) const
{
    try
    {
        return plugin.find (key);
    }
    catch (const ParameterError&)
    {
        // The plug-in has to know each of these IDs: its find is called again inside the handler,
        // and a ParameterError from there would escape unchanged.
        std::string valid;
        for (const auto* id : parameterIds)
            valid += "\n  " + std::string (id) + " (" + plugin.find (id).title + ")";

        throw UsageError ("unknown parameter \"" + key + "\"; the parameters are:" + valid);
    }
}

void ParameterTable::set (const std::string& key, const std::string& text) const
{
    const auto& parameter = find (key);

    try
    {
        // Sets first and warns afterwards, so a value the plug-in refuses gives an error and no
        // word about clamping.
        plugin.set (key, text);
    }
    catch (const ParameterError& error)
    {
        throw UsageError (error.what());
    }

    // A choice is given by name, which has no number to compare with a range.
    if (!parameter.choices.empty())
        return;

    const auto number = std::stod (text);
    // The limits themselves pass silently: with a range of 0 to 1, "1" prints nothing and "1.2"
    // names the maximum.
    if (number < parameter.minimum || number > parameter.maximum)
        std::cerr << parameter.title << ": " << text << " lies outside " << parameter.minimum << " to "
                  << parameter.maximum << "; the plug-in clamps it to "
                  << (number < parameter.minimum ? parameter.minimumText : parameter.maximumText) << "\n";
}

void ParameterTable::print (std::ostream& out) const
{
    for (const auto* id : parameterIds)
    {
        const auto& parameter = plugin.find (id);
        out << parameter.title << " (" << nameOf (plugin.format()) << " " << parameter.hostId << "): ";
        if (!parameter.choices.empty())
            out << choicesOf (parameter);
        else
            out << parameter.minimumText << " to " << parameter.maximumText;
        out << ", default " << parameter.defaultText << ", now " << plugin.currentText (parameter.title) << "\n";
    }
}
} // namespace morvelt::render
