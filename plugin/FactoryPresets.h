#pragma once

// Morvelt's factory presets, written down once. The editor's preset menu applies them, so they are
// there in a build with nothing installed; the render tool applies them by name, and the build
// makes each format's preset files from them.
//
// Values are in the parameters' own units, as a host shows them, and lie on each parameter's
// step, so that every format stores exactly these values. The output gain of each preset puts
// its level on the demo phrase (measured with morvelt-render) at that of the dry phrase, so that
// switching presets compares sound and not loudness; only "Init" keeps the plug-in's defaults,
// which are louder, because it stands for the plug-in as a host inserts it.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvelt::presets
{
struct Band
{
    const char *frequency, *q, *curve, *drive, *mix;
};

struct FactoryPreset
{
    const char* name; // also the preset's file name: letters, digits, spaces and hyphens only
    const char* description;
    Band band1, band2;
    const char* outputGain;
};

// clang-format off
inline constexpr FactoryPreset factoryPresets[]{
    { "Init", "The plug-in's defaults, to start from scratch",
      { "400", "1", "Solid State", "5", "0.7" }, { "3000", "1", "Solid State", "5", "0.7" }, "0" },
    { "Edge of Break-up", "Guitar: a clean amp just starting to break up on the hard notes",
      { "800", "0.7", "Tube", "4", "0.5" }, { "2500", "1", "Germanium", "3", "0.3" }, "-1" },
    { "Crunch Rhythm", "Guitar: rhythm crunch with a firm low-mid body",
      { "600", "0.8", "Solid State", "12", "0.8" }, { "2000", "1.2", "Tube", "8", "0.5" }, "-7.3" },
    { "Mid Push Lead", "Guitar: a lead that pushes the mids forward, overdrive-pedal style",
      { "900", "1.5", "Tube Screamer", "20", "0.9" }, { "3200", "2", "Tube", "6", "0.3" }, "-8.9" },
    { "Fuzz Lead", "Guitar: saturated fuzz lead with sustain",
      { "400", "0.6", "Fuzz", "30", "0.8" }, { "1800", "1", "Fuzz", "15", "0.5" }, "-13.8" },
    { "Bass Warmth", "Bass: tube warmth on the low band, the top left clean",
      { "90", "0.8", "Tube", "6", "0.6" }, { "5000", "1", "Solid State", "1", "0" }, "-7.7" },
    { "Bass Top Grit", "Bass: grit on the upper band only, the low end untouched",
      { "80", "1", "Solid State", "1", "0" }, { "1500", "1", "Germanium", "18", "0.6" }, "-3.4" },
    { "Drum Body Crunch", "Drums: parallel crunch on the body of kick and snare",
      { "150", "0.9", "Solid State", "16", "0.5" }, { "6000", "1", "Tube", "2", "0.1" }, "-7.1" },
    { "Drum Presence", "Drums: bite and presence on the top, the body left alone",
      { "100", "1", "Tube", "1", "0" }, { "5000", "1.2", "Tube", "10", "0.4" }, "0" },
    { "Vocal Warmth", "Vocals: subtle saturation for warmth and presence",
      { "300", "0.7", "Tube", "3", "0.2" }, { "3500", "0.8", "Tube", "3", "0.15" }, "-0.8" },
    { "Synth Grit", "Synths: gritty low-mids and a fizzy edge for pads and leads",
      { "250", "1", "Tube Screamer", "10", "0.4" }, { "2500", "1.5", "Fuzz", "8", "0.25" }, "-6.4" },
    { "Telephone", "Vocals and synths: a narrow, driven lo-fi telephone band",
      { "1200", "4", "Solid State", "25", "1" }, { "2400", "5", "Germanium", "10", "0.6" }, "-9.2" },
    { "Mix Bus Glue", "Mix bus: gentle tube saturation that thickens without colouring",
      { "120", "0.5", "Tube", "2", "0.15" }, { "3000", "0.5", "Tube", "2", "0.1" }, "-1" },
    { "Tape Bass", "Bass and kick: round low saturation, like a hot tape machine",
      { "60", "0.7", "Germanium", "8", "0.5" }, { "800", "0.7", "Tube", "3", "0.2" }, "-6.8" },
};
// clang-format on

// The parameters' string IDs, in the order a host lists them.
inline constexpr std::array<const char*, 11> parameterIds{ "freq1", "q1",    "type1",  "drive1", "mix1",      "freq2",
                                                           "q2",    "type2", "drive2", "mix2",   "outputGain" };

// Each parameter's string ID with the preset's value, in the order of parameterIds.
inline std::vector<std::pair<std::string, std::string>> settingsOf (const FactoryPreset& preset)
{
    const auto& band1 = preset.band1;
    const auto& band2 = preset.band2;
    const char* const values[]{ band1.frequency, band1.q,         band1.curve,      band1.drive,
                                band1.mix,       band2.frequency, band2.q,          band2.curve,
                                band2.drive,     band2.mix,       preset.outputGain };

    std::vector<std::pair<std::string, std::string>> settings;
    for (size_t i = 0; i < parameterIds.size(); ++i)
        settings.emplace_back (parameterIds[i], values[i]);
    return settings;
}

inline bool sameNameIgnoringCase (std::string_view a, std::string_view b)
{
    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower (a[i]) != lower (b[i]))
            return false;
    return true;
}

// The preset of that name, in any letter case; nullptr when there is none.
inline const FactoryPreset* findFactoryPreset (std::string_view name)
{
    for (const auto& preset : factoryPresets)
        if (sameNameIgnoringCase (preset.name, name))
            return &preset;
    return nullptr;
}
} // namespace morvelt::presets
