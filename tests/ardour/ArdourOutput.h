#pragma once

// What Ardour told: the lines the session script printed of the values and presets it read, and
// the levels of the tones in its exports, with the checks that the session tests share.

#include "ArdourSession.h"

#include <map>
#include <string>
#include <vector>

namespace morvelt::test
{
// What one run of the session script printed: "PARAM track index label value" lines.
struct Parameter
{
    std::string label;
    double value;
};
using Parameters = std::map<std::string, std::vector<Parameter>>;

Parameters parametersPrinted (const std::string& output);

// What the preset step printed for a track: each preset Ardour applied, in order, with the values
// Ardour read after it ("APPLIED track|label", then that track's PARAM lines).
struct AppliedPreset
{
    std::string label;
    std::vector<Parameter> parameters;
};

std::vector<AppliedPreset> presetsApplied (const std::string& output, const std::string& trackName);

bool coversMeasuredPart (const std::vector<float>& samples, Window window = measured);

// The level of one frequency in a measured part, in dB (Goertzel).
double toneDb (const std::vector<float>& samples, double frequency, Window window = measured);

// The strongest of the 2nd to 5th harmonics, relative to the fundamental.
double harmonicsDb (const std::vector<float>& samples, double frequency);

const presets::FactoryPreset& lastFactoryPreset();

// Ardour applied the presets of the given labels on the track, in that order, and read each one's
// eleven values after applying it. The preset saved in Ardour holds the last factory preset's.
void expectPresetsAppliedWithTheirValues (const std::string& output, const std::string& trackName,
                                          const std::vector<std::string>& labels);

// Ardour read each of its controls of the LV2 ports at the value wanted.
void expectControlsRead (const std::vector<Parameter>& read, const std::map<std::string, double>& wanted);
} // namespace morvelt::test
