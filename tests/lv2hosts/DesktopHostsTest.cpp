// Morvelt's LV2 bundle in two desktop programs that show a plug-in's control ports as their own
// controls, each run headless by the harness beside this file on a display (and, for MusE, a JACK
// server) of its own: Audacity applies Morvelt to a file with settings made in its controls, and
// MusE shows the eleven parameters in its generic plug-in window.

#include "HostRenders.h"

#include <algorithm>
#include <iostream>
#include <map>

namespace morvelt::test
{
namespace
{
ProgramResult runHarness (const char* script, const juce::StringArray& arguments)
{
    juce::StringArray command{ "python3",
                               juce::File (MORVELT_LV2_HOST_HARNESSES).getChildFile (script).getFullPathName(),
                               "--plugin", MORVELT_LV2_URI };
    command.addArray (arguments);
    return runProgram (command, 300000);
}

juce::StringArray portArguments (const PortSetting& ports)
{
    juce::StringArray arguments;
    for (const auto& [symbol, value] : ports)
        arguments.addArray ({ "--set", symbol + "=" + value });
    return arguments;
}

using DesktopHost = HostRenderTest;

// Audacity hands the values to the ports as a user's preset of the effect's controls, and runs
// the plug-in in blocks of its own choosing; the samples are those of the offline render.
TEST_F (DesktopHost, AudacityAppliesMorveltAsTheVst3BundleRenders)
{
    const PortSetting ports{ { "type1", "4" }, { "drive1", "20" } };
    const auto output = folder.getChildFile ("audacity.wav");
    auto arguments = portArguments (ports);
    arguments.addArray ({ "--input", input.getFullPathName(), "--output", output.getFullPathName() });

    const auto result = runHarness ("audacity_apply.py", arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    std::cout << result.output;

    const auto expected = vst3Render (input, ports, folder.getChildFile ("vst3.wav"));
    EXPECT_NE (expected, vst3Render (input, {}, folder.getChildFile ("defaults.wav")));
    expectSameSamples (readWav (output), expected);
}

// MusE's generic window has a control for each of the eleven parameters, by its label, in port
// order, at its default, or at the value the song gave it.
TEST_F (DesktopHost, MuseShowsTheElevenParametersAsControls)
{
    const PortSetting ports{ { "outputGain", "-6" }, { "type1", "3" } };
    const auto result = runHarness ("muse_controls.py", portArguments (ports));
    ASSERT_EQ (result.exitCode, 0) << result.output;

    std::vector<std::string> labels;
    std::map<std::string, double> shown;
    for (const auto& line : juce::StringArray::fromLines (result.output))
    {
        if (!line.containsChar ('\t'))
            continue;
        const auto label = line.upToFirstOccurrenceOf ("\t", false, false).toStdString();
        labels.push_back (label);
        shown[label] = line.fromFirstOccurrenceOf ("\t", false, false).getDoubleValue();
    }

    std::vector<std::string> parameterLabels;
    for (const auto& parameter : lv2Bundle().parameters())
        parameterLabels.push_back (parameter.label);
    labels.erase (std::remove_if (labels.begin(), labels.end(),
                                  [&] (const auto& label) {
                                      return std::find (parameterLabels.begin(), parameterLabels.end(), label) ==
                                             parameterLabels.end();
                                  }),
                  labels.end());
    ASSERT_EQ (labels, parameterLabels) << result.output;

    const std::map<std::string, std::string> given (ports.begin(), ports.end());
    for (const auto& parameter : lv2Bundle().parameters())
    {
        SCOPED_TRACE (parameter.label);
        const auto wanted = given.count (parameter.symbol) == 1 ? std::stod (given.at (parameter.symbol))
                                                                : (double)parameter.defaultValue;
        EXPECT_NEAR (shown.at (parameter.label), wanted, 1e-6 * std::max (1.0, std::abs (wanted)));
    }
}
} // namespace
} // namespace morvelt::test
