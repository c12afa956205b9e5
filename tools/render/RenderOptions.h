#pragma once

// How morvelt-render was called: its options, read from the command line, and the help text.

#include "FactoryPresets.h"
#include "PluginHost.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace morvelt::render
{
// A mistake in how the tool was called: told with a pointer to the help, and its own exit code.
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct Options
{
    std::string input, output, statePath, saveStatePath, plugin;
    std::optional<host::Format> format;
    const presets::FactoryPreset* preset = nullptr;
    std::vector<std::pair<std::string, std::string>> settings;
    bool bypass = false, list = false, listPresets = false, floatOutput = false;
    int blockSize = 512;
};

// Reads the command line; --help and --version print and exit here.
Options parseOptions (int argc, char** argv);
} // namespace morvelt::render
