#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

namespace morvelt::test
{
// The setting of the committed golden render, tests/data/golden-out.wav of golden-in.wav, by
// parameter ID in the plug-in's own units (scripts/make-fixtures.sh renders it with the same).
inline const std::vector<std::pair<std::string, std::string>> goldenSetting{
    { "freq1", "650" }, { "q1", "3" },       { "type1", "Fuzz" },      { "drive1", "7.5" },
    { "mix1", "0.55" }, { "freq2", "4100" }, { "q2", "0.8" },          { "type2", "Germanium" },
    { "drive2", "22" }, { "mix2", "0.9" },   { "outputGain", "-4.5" },
};

// The same setting as the render tool takes it.
inline juce::StringArray goldenSettingArguments()
{
    juce::StringArray arguments;
    for (const auto& [id, value] : goldenSetting)
        arguments.addArray ({ "--set", juce::String (id) + "=" + juce::String (value) });
    return arguments;
}
} // namespace morvelt::test
