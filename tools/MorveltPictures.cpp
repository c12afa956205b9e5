// morvelt-pictures: draws the README's and the manual's pictures with the plug-in's own code: the
// five drive curves, the spectrum of a render before and after, the spectrum of each factory
// preset's render against the dry one, and the manual's own (ManualPictures.h).

#include "ManualPictures.h"
#include "PictureKit.h"
#include "PluginProcessor.h"

#include <iostream>

namespace
{
using namespace morvelt::pictures;

// The points come from the processor's own applyDistortion, so the picture follows any change to
// the sound. The list of names drives the loop and curveColours is read at the same index, so a
// new curve needs a colour there too.
void drawCurves (const juce::File& file)
{
    juce::Image image (juce::Image::RGB, 720, 420, true);
    juce::Graphics g (image);
    g.fillAll (paper);

    // The area ends at x = 70 + 470 = 540 of 720, which leaves the right side for the curve names
    // at 560. The y range goes a little past the outer ticks, and a line that leaves it is not
    // clipped.
    const Plot plot{ { 70, 40, 470, 330 }, { -3.0f, 3.0f }, { -1.3f, 1.3f } };
    plot.drawFrame (
        g, { -3, -2, -1, 0, 1, 2, 3 }, { -1.2f, -0.6f, 0.0f, 0.6f, 1.2f }, [] (float x) { return juce::String (x, 0); },
        "Drive curves: output for x = filtered sample x drive");

    const auto names = VantrelAudioProcessor::getCurveNames();
    for (int curve = 0; curve < names.size(); ++curve)
    {
        juce::Path path;
        for (int i = 0; i <= 600; ++i)
        {
            // The 601 points include both ends: i = 0 gives -3, i = 300 gives 0 and i = 600 gives
            // 3.
            const auto x = -3.0f + 6.0f * (float)i / 600.0f;
            const auto point = plot.at (x, VantrelAudioProcessor::applyDistortion (x, 1.0f, curve));
            i == 0 ? path.startNewSubPath (point) : path.lineTo (point);
        }
        g.setColour (curveColours[curve]);
        g.strokePath (path, juce::PathStrokeType (2.0f));
        g.setFont (14.0f);
        g.drawText (names[curve], 560, 60 + curve * 24, 150, 20, juce::Justification::centredLeft);
    }

    savePng (image, file);
}

// Both files are analysed with order 13, that is in frames of 8192 samples, so their bins line up
// as long as the sample rates match. readWav overwrites rate each time, so the wet file's rate
// places both lines.
void drawSpectrum (const juce::File& dryFile, const juce::File& wetFile, const juce::File& file)
{
    double rate = 48000.0;
    const auto dry = spectrumOf (readWav (dryFile, rate), 13);
    const auto wet = spectrumOf (readWav (wetFile, rate), 13);

    juce::Image image (juce::Image::RGB, 720, 420, true);
    juce::Graphics g (image);
    g.fillAll (paper);

    const auto plot = spectrumPlot ({ 70, 40, 620, 330 });
    plot.drawFrame (
        g,
        { std::log10 (50.0f), std::log10 (200.0f), std::log10 (1000.0f), std::log10 (5000.0f), std::log10 (20000.0f) },
        { -100.0f, -80.0f, -60.0f, -40.0f, -20.0f }, hertzLabel,
        "Spectrum of the demo phrase (dB): dry and through Morvelt");
    drawSpectra (g, plot, dry, wet, rate);
    drawLegend (g, 560, 50, "Morvelt");
    savePng (image, file);
}

// One small spectrum per factory preset, in the order given, each against the dry phrase.
void drawPresetSpectra (const juce::File& dryFile, const std::vector<std::pair<juce::String, juce::File>>& presets,
                        const juce::File& file)
{
    constexpr int columns = 2, panelWidth = 480, panelHeight = 190, header = 50;
    // Rounds up, so that a last odd preset still gets a row: 5 presets give (5 + 1) / 2 = 3 rows.
    const auto rows = ((int)presets.size() + columns - 1) / columns;
    double rate = 48000.0;
    const auto dry = spectrumOf (readWav (dryFile, rate), 13);

    juce::Image image (juce::Image::RGB, columns * panelWidth, header + rows * panelHeight, true);
    juce::Graphics g (image);
    g.fillAll (paper);
    g.setColour (ink);
    g.setFont (16.0f);
    // The title is 960 - 200 = 760 wide from x = 20 and so ends at 780, short of the legend at 960
    // - 170 = 790.
    g.drawText ("Spectrum of the demo phrase (dB) through each factory preset, against the dry phrase", 20, 12,
                columns * panelWidth - 200, 24, juce::Justification::centredLeft);
    drawLegend (g, columns * panelWidth - 170, 8, "the preset");

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& [name, wetFile] = presets[i];
        // Fills the grid row by row: preset 3 is in column 3 % 2 = 1 and row 3 / 2 = 1, so its
        // panel starts at x = 480 and y = 50 + 190 = 240.
        const juce::Rectangle<float> panel ((float)((int)i % columns * panelWidth),
                                            (float)(header + (int)i / columns * panelHeight), panelWidth, panelHeight);
        // The margins hold what drawFrame writes outside the plot: y labels from 50 to the left,
        // the title from 30 above and x labels down to 20 below. Smaller trims would push them
        // into the neighbouring panels.
        const auto plot =
            spectrumPlot (panel.withTrimmedLeft (60).withTrimmedRight (20).withTrimmedTop (34).withTrimmedBottom (26));
        plot.drawFrame (g, { std::log10 (50.0f), std::log10 (500.0f), std::log10 (5000.0f) },
                        { -100.0f, -60.0f, -20.0f }, hertzLabel, name);
        drawSpectra (g, plot, dry, spectrumOf (readWav (wetFile, rate), 13), rate);
    }

    savePng (image, file);
}
const char* const usage =
    "Usage: morvelt-pictures OUTPUT-FOLDER [DRY.wav WET.wav]\n"
    "       morvelt-pictures --presets OUTPUT.png DRY.wav NAME=WET.wav...\n"
    "       morvelt-pictures --manual OUTPUT-FOLDER\n"
    "Draws curves.png and, given a dry and a processed render, spectrum.png into the folder; with\n"
    "--presets, one spectrum per named render of a preset against the dry render; with --manual,\n"
    "the manual's signal flow, band-pass responses and curve spectra.\n";

// A relative path starts at the working directory; getChildFile takes an absolute one as it is.
juce::File fileNamed (const char* path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// main comes here only with an argc of at least 5, so there is at least one preset. The arguments
// are all split before any drawing, so a malformed one throws before the output is touched.
int drawPresetPicture (int argc, char** argv)
{
    std::vector<std::pair<juce::String, juce::File>> presets;
    for (int i = 4; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (!argument.containsChar ('='))
            throw std::runtime_error ("not NAME=WET.wav: " + argument.toStdString());
        // Splits at the first equals sign, so "Warm=a=b.wav" is the preset Warm in the file
        // a=b.wav. The pointer from toRawUTF8 belongs to a temporary string, which lives until
        // this statement ends.
        presets.emplace_back (argument.upToFirstOccurrenceOf ("=", false, false),
                              fileNamed (argument.fromFirstOccurrenceOf ("=", false, false).toRawUTF8()));
    }
    drawPresetSpectra (fileNamed (argv[3]), presets, fileNamed (argv[2]));
    return 0;
}

int drawPictures (int argc, char** argv)
{
    const auto folder = fileNamed (argv[1]);
    // A folder that cannot be made shows up in savePng, which throws when its stream does not
    // open.
    folder.createDirectory();
    drawCurves (folder.getChildFile ("curves.png"));
    if (argc == 4)
        drawSpectrum (fileNamed (argv[2]), fileNamed (argv[3]), folder.getChildFile ("spectrum.png"));
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    // argc is tested first, so that argv[1] is read only when it exists.
    const auto presetPicture = argc >= 5 && std::string (argv[1]) == "--presets";
    const auto manualPictures = argc == 3 && std::string (argv[1]) == "--manual";

    if (!presetPicture && !manualPictures && argc != 4 && argc != 2)
    {
        // Exit code 2 stands for a wrong command line, 1 for a failure while reading or drawing.
        std::cerr << usage;
        return 2;
    }

    try
    {
        if (manualPictures)
        {
            drawManualPictures (fileNamed (argv[2]));
            return 0;
        }
        return presetPicture ? drawPresetPicture (argc, argv) : drawPictures (argc, argv);
    }
    catch (const std::exception& error)
    {
        std::cerr << "morvelt-pictures: " << error.what() << "\n";
        return 1;
    }
}
