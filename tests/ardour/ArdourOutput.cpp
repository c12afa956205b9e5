/*
 * Turns what the session script printed, and the samples Ardour exported, into values the session
 * tests can check. The readers pick tagged lines out of the output by their prefix and skip the
 * rest, so other messages may stand between them. The tone functions measure levels in a window of
 * the samples. The checking functions compare what was read with a factory preset's values or with
 * those the test passes in.
 */
#include "ArdourOutput.h"

#include <algorithm>
#include <cmath>

namespace morvelt::test
{
namespace
{
// A factory preset's values as a VST3 host reads them: normalised, by parameter title.
std::map<std::string, double> normalisedValuesOf (const presets::FactoryPreset& preset)
{
    Instance instance (bundle());
    std::map<std::string, double> values;
    for (const auto& [id, text] : presets::settingsOf (preset))
    {
        const auto hostId = parameterIdOf (id);
        for (const auto& info : instance.parameters())
            if (info.id == hostId)
                values[toUtf8 (info.title)] = instance.valueFromText (hostId, text);
    }
    return values;
}
} // namespace

Parameters parametersPrinted (const std::string& output)
{
    Parameters parameters;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (!line.startsWith ("PARAM "))
            continue;
        // A label may hold spaces but a track name may not: "PARAM Mono 3 Out Gain -6" gives track
        // Mono and value -6, and without the last word and the first three, the label Out Gain
        // remains.
        auto words = juce::StringArray::fromTokens (line, " ", "");
        const auto track = words[1].toStdString();
        const auto value = words[words.size() - 1].getDoubleValue();
        words.removeRange (words.size() - 1, 1);
        words.removeRange (0, 3);
        parameters[track].push_back ({ words.joinIntoString (" ").toStdString(), value });
    }
    return parameters;
}

std::vector<AppliedPreset> presetsApplied (const std::string& output, const std::string& trackName)
{
    std::vector<AppliedPreset> applied;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        // Parameter lines before the track's first APPLIED line belong to no preset and are
        // dropped. The separator after the name keeps out a track whose name merely begins the
        // same.
        if (line.startsWith ("APPLIED " + trackName + "|"))
            applied.push_back ({ line.fromFirstOccurrenceOf ("|", false, false).toStdString(), {} });
        else if (line.startsWith ("PARAM " + trackName + " ") && !applied.empty())
            applied.back().parameters.push_back (parametersPrinted (line.toStdString()).at (trackName).front());
    }
    return applied;
}

bool coversMeasuredPart (const std::vector<float>& samples, Window window)
{
    return samples.size() >= (size_t)(window.from + window.length);
}

double toneDb (const std::vector<float>& samples, double frequency, Window window)
{
    // NaN fails every near comparison, so an export that is too short cannot pass as silence.
    if (!coversMeasuredPart (samples, window))
        return std::nan ("");
    const auto w = 2.0 * M_PI * frequency / sampleRate;
    double s1 = 0.0, s2 = 0.0;
    for (int i = window.from; i < window.from + window.length; ++i)
    {
        const auto s0 = samples[(size_t)i] + 2.0 * std::cos (w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude is not divided by the window's length, so levels compare only between
    // windows of equal length. The small addend puts silence at -300 dB instead of minus infinity.
    const auto power = s1 * s1 + s2 * s2 - 2.0 * std::cos (w) * s1 * s2;
    return 10.0 * std::log10 (power + 1e-30);
}

double harmonicsDb (const std::vector<float>& samples, double frequency)
{
    // Lies below toneDb's floor of -300 dB, so a measured harmonic replaces it. With too few
    // samples the fundamental's NaN still makes the result NaN.
    auto strongest = -400.0;
    for (int harmonic = 2; harmonic <= 5; ++harmonic)
        strongest = std::max (strongest, toneDb (samples, harmonic * frequency));
    return strongest - toneDb (samples, frequency);
}

const presets::FactoryPreset& lastFactoryPreset()
{
    return *std::prev (std::end (presets::factoryPresets));
}

void expectPresetsAppliedWithTheirValues (const std::string& output, const std::string& trackName,
                                          const std::vector<std::string>& labels)
{
    const auto applied = presetsApplied (output, trackName);
    std::vector<std::string> appliedLabels;
    for (const auto& preset : applied)
        appliedLabels.push_back (preset.label);
    // Has to stop here on a mismatch: the loop below looks each label up and dereferences the
    // result.
    ASSERT_EQ (appliedLabels, labels) << output;

    for (const auto& preset : applied)
    {
        SCOPED_TRACE (trackName + ", " + preset.label);
        const auto& factory =
            preset.label == presetSavedInArdour ? lastFactoryPreset() : *presets::findFactoryPreset (preset.label);
        const auto wanted = normalisedValuesOf (factory);
        ASSERT_EQ (wanted.size(), 11u);
        for (const auto& [title, value] : wanted)
        {
            const auto read =
                std::find_if (preset.parameters.begin(), preset.parameters.end(),
                              [&title = title] (const auto& parameter) { return parameter.label == title; });
            ASSERT_NE (read, preset.parameters.end()) << title;
            EXPECT_NEAR (read->value, value, 1e-4) << title;
        }
    }
}

void expectControlsRead (const std::vector<Parameter>& read, const std::map<std::string, double>& wanted)
{
    std::map<std::string, double> values;
    for (const auto& parameter : read)
        values[parameter.label] = parameter.value;
    for (const auto& [label, value] : wanted)
    {
        ASSERT_EQ (values.count (label), 1u) << label;
        // Relative above 1, absolute below: 440 may be off by 0.00044, 0.5 by 0.000001.
        EXPECT_NEAR (values.at (label), value, 1e-6 * std::max (1.0, std::abs (value))) << label;
    }
}
} // namespace morvelt::test
