// morvelt-pictures: draws the README's pictures with the plug-in's own code: the five drive
// curves, the spectrum of a render before and after, and the spectrum of each factory preset's
// render against the dry one.

#include "PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <tuple>

namespace
{
const juce::Colour paper{ 0xff141418 };
const juce::Colour ink{ 0xffd8d8d8 };
const juce::Colour grid{ 0x30ffffff };
const juce::Colour dryColour{ 0xff4fc3f7 };
const juce::Colour wetColour{ 0xffffa500 };
const juce::Colour curveColours[]{ juce::Colour (0xffffa500), juce::Colour (0xff4fc3f7), juce::Colour (0xff81c784),
                                   juce::Colour (0xffe57373), juce::Colour (0xffba68c8) };

void savePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream (image, stream))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    std::cout << "wrote " << file.getFullPathName() << "\n";
}

// Maps values onto a plot area with a frame, a grid and axis labels.
struct Plot
{
    juce::Rectangle<float> area;
    juce::Range<float> xs, ys;

    juce::Point<float> at (float x, float y) const
    {
        return { juce::jmap (x, xs.getStart(), xs.getEnd(), area.getX(), area.getRight()),
                 juce::jmap (y, ys.getStart(), ys.getEnd(), area.getBottom(), area.getY()) };
    }

    void drawFrame (juce::Graphics& g, const std::vector<float>& xTicks, const std::vector<float>& yTicks,
                    const std::function<juce::String (float)>& xLabel, const juce::String& title) const
    {
        g.setFont (13.0f);
        for (const auto x : xTicks)
        {
            g.setColour (grid);
            g.drawVerticalLine ((int)at (x, 0).x, area.getY(), area.getBottom());
            g.setColour (ink);
            g.drawText (xLabel (x), juce::Rectangle<float> (at (x, 0).x - 30, area.getBottom() + 4, 60, 16),
                        juce::Justification::centred);
        }
        for (const auto y : yTicks)
        {
            g.setColour (grid);
            g.drawHorizontalLine ((int)at (xs.getStart(), y).y, area.getX(), area.getRight());
            g.setColour (ink);
            g.drawText (juce::String (y, 1), juce::Rectangle<float> (area.getX() - 50, at (0, y).y - 8, 44, 16),
                        juce::Justification::centredRight);
        }
        g.setColour (ink);
        g.drawRect (area, 1.0f);
        g.setFont (16.0f);
        g.drawText (title, area.withHeight (24).translated (0, -30), juce::Justification::centredLeft);
    }
};

void drawCurves (const juce::File& file)
{
    juce::Image image (juce::Image::RGB, 720, 420, true);
    juce::Graphics g (image);
    g.fillAll (paper);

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

juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());

    juce::AudioBuffer<float> audio ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    rate = reader->sampleRate;
    return audio;
}

// The average magnitude spectrum of the left channel, in dB, over Hann-windowed frames.
std::vector<float> spectrumOf (const juce::AudioBuffer<float>& audio, int order)
{
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t)size, juce::dsp::WindowingFunction<float>::hann);
    std::vector<float> sum ((size_t)size / 2, 0.0f), frame ((size_t)size * 2);
    int frames = 0;

    for (int start = 0; start + size <= audio.getNumSamples(); start += size / 2, ++frames)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (audio.getReadPointer (0, start), size, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), (size_t)size);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (size_t bin = 0; bin < sum.size(); ++bin)
            sum[bin] += frame[bin];
    }

    for (auto& value : sum)
        value = juce::Decibels::gainToDecibels (value / (float)juce::jmax (frames, 1) / (float)size * 4.0f, -120.0f);
    return sum;
}

const auto hertzLabel = [] (float x) { return juce::String (std::pow (10.0f, x), 0) + " Hz"; };

// The dry and the processed spectrum over 20 Hz to 20 kHz, log frequency, -110 to -10 dB.
void drawSpectra (juce::Graphics& g, const Plot& plot, const std::vector<float>& dry, const std::vector<float>& wet,
                  double rate)
{
    const auto draw = [&] (const std::vector<float>& spectrum, juce::Colour colour)
    {
        juce::Path path;
        bool started = false;
        for (size_t bin = 1; bin < spectrum.size(); ++bin)
        {
            const auto frequency = (float)(bin * rate / (spectrum.size() * 2.0));
            if (frequency < 20.0f || frequency > 20000.0f)
                continue;
            const auto point = plot.at (std::log10 (frequency), juce::jlimit (-110.0f, -10.0f, spectrum[bin]));
            started ? path.lineTo (point) : path.startNewSubPath (point);
            started = true;
        }
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (1.5f));
    };

    draw (dry, dryColour);
    draw (wet, wetColour);
}

Plot spectrumPlot (juce::Rectangle<float> area)
{
    return { area, { std::log10 (20.0f), std::log10 (20000.0f) }, { -110.0f, -10.0f } };
}

// In the font of the title above it.
void drawLegend (juce::Graphics& g, int x, int y, const juce::String& wetName)
{
    for (const auto& [name, colour, row] :
         { std::tuple{ juce::String ("dry"), dryColour, 0 }, std::tuple{ wetName, wetColour, 1 } })
    {
        g.setColour (colour);
        g.drawText (name, x, y + row * 20, 120, 18, juce::Justification::centredLeft);
    }
}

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
    const auto rows = ((int)presets.size() + columns - 1) / columns;
    double rate = 48000.0;
    const auto dry = spectrumOf (readWav (dryFile, rate), 13);

    juce::Image image (juce::Image::RGB, columns * panelWidth, header + rows * panelHeight, true);
    juce::Graphics g (image);
    g.fillAll (paper);
    g.setColour (ink);
    g.setFont (16.0f);
    g.drawText ("Spectrum of the demo phrase (dB) through each factory preset, against the dry phrase", 20, 12,
                columns * panelWidth - 200, 24, juce::Justification::centredLeft);
    drawLegend (g, columns * panelWidth - 170, 8, "the preset");

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& [name, wetFile] = presets[i];
        const juce::Rectangle<float> panel ((float)((int)i % columns * panelWidth),
                                            (float)(header + (int)i / columns * panelHeight), panelWidth, panelHeight);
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
    "Draws curves.png and, given a dry and a processed render, spectrum.png into the folder; with\n"
    "--presets, one spectrum per named render of a preset against the dry render.\n";

juce::File fileNamed (const char* path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

int drawPresetPicture (int argc, char** argv)
{
    std::vector<std::pair<juce::String, juce::File>> presets;
    for (int i = 4; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (!argument.containsChar ('='))
            throw std::runtime_error ("not NAME=WET.wav: " + argument.toStdString());
        presets.emplace_back (argument.upToFirstOccurrenceOf ("=", false, false),
                              fileNamed (argument.fromFirstOccurrenceOf ("=", false, false).toRawUTF8()));
    }
    drawPresetSpectra (fileNamed (argv[3]), presets, fileNamed (argv[2]));
    return 0;
}

int drawPictures (int argc, char** argv)
{
    const auto folder = fileNamed (argv[1]);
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
    const auto presetPicture = argc >= 5 && std::string (argv[1]) == "--presets";

    if (!presetPicture && argc != 4 && argc != 2)
    {
        std::cerr << usage;
        return 2;
    }

    try
    {
        return presetPicture ? drawPresetPicture (argc, argv) : drawPictures (argc, argv);
    }
    catch (const std::exception& error)
    {
        std::cerr << "morvelt-pictures: " << error.what() << "\n";
        return 1;
    }
}
