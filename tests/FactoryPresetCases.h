#pragma once

// The factory presets as test cases: one case per preset, named after it.

#include "FactoryPresets.h"
#include "host/HostFixture.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace morvelt::test
{
// "Init" is the plug-in's defaults, whatever their level: a preset that resets the plug-in has
// to be the plug-in as a host inserts it.
constexpr const char* defaultsPreset = "Init";

inline std::vector<std::string> presetNames (bool withTheDefaults = true)
{
    std::vector<std::string> names;
    for (const auto& preset : presets::factoryPresets)
        if (withTheDefaults || std::string (preset.name) != defaultsPreset)
            names.emplace_back (preset.name);
    return names;
}

inline std::string presetCaseName (const ::testing::TestParamInfo<std::string>& info)
{
    return juce::String (info.param).removeCharacters (" -").toStdString();
}

// A value as a host shows it ("400", "0.70", "-3.0 dB") made comparable with the table's ("0.7"):
// the number to three decimals, or a choice's name as it is.
inline std::string comparableValue (const std::string& text)
{
    char* end = nullptr;
    const auto number = std::strtod (text.c_str(), &end);
    return end == text.c_str() ? text : juce::String (number, 3).toStdString();
}
// Half a second of stereo at 48 kHz that drives both bands of every preset.
inline std::vector<std::vector<float>> presetTestSignal()
{
    return { noise (24000, 3, 0.3f), sine (24000, 180.0, 48000.0, 0.6f) };
}

// The VST3 presets the build made, or those a package carries when the environment names them.
inline juce::File testedVst3Presets()
{
    const auto* packaged = std::getenv ("MORVELT_TEST_VST3_PRESETS");
    return juce::File (packaged != nullptr ? packaged : MORVELT_VST3_PRESETS);
}

inline juce::File vst3PresetFileOf (const presets::FactoryPreset& preset)
{
    return testedVst3Presets()
        .getChildFile ("Drossmere/Morvelt")
        .getChildFile (juce::String (preset.name) + ".vstpreset");
}

inline std::vector<std::uint8_t> bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return std::vector<std::uint8_t> (data, data + block.getSize());
}
} // namespace morvelt::test
