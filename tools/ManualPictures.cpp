/*
 * Draws three PNG pictures into a folder: a diagram of the signal flow, the band filter's response
 * at several Q values, and the spectrum each distortion curve gives a sine. The diagram is laid
 * out by hand from fixed coordinates, while the other two are measured by running the filter and
 * the processor's own distortion function, so they follow changes in that code. Each drawing
 * function paints its own image and saves it, and shares only constants and the picture helpers
 * with the others.
 */
#include "ManualPictures.h"

#include "PictureKit.h"
#include "PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

namespace morvelt::pictures
{
namespace
{
// Used both to make the signals and to turn FFT bins into hertz, so the frequency axes stay right
// if it changes.
constexpr double rate = 48000.0;

void drawBox (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& title, const juce::String& detail,
              juce::Colour colour)
{
    g.setColour (colour.withAlpha (0.18f));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (colour);
    g.drawRoundedRectangle (box, 8.0f, 1.5f);
    g.setColour (ink);
    g.setFont (15.0f);
    // The title sits at the bottom of the upper half and the detail at the top of the lower half,
    // so the two meet around the middle: in a box 58 high, the title ends at 29 and the detail
    // starts at 31.
    g.drawText (title, box.withTrimmedBottom (box.getHeight() / 2), juce::Justification::centredBottom);
    g.setFont (12.0f);
    g.drawText (detail, box.withTrimmedTop (box.getHeight() / 2 + 2), juce::Justification::centredTop);
}

void drawArrow (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to)
{
    juce::Path arrow;
    arrow.addArrow ({ from, to }, 1.5f, 9.0f, 9.0f);
    g.setColour (ink);
    g.fillPath (arrow);
}

// Input, the two bands in parallel (each band-pass filtered, driven into its curve and mixed in)
// on top of the dry signal, the sum scaled by the output gain.
void drawFlow (const juce::File& file)
{
    juce::Image image (juce::Image::RGB, 1060, 330, true);
    juce::Graphics g (image);
    g.fillAll (paper);

    // The dry line runs at centreY, 150 + 29 = 179, with one band's row above it and the other's
    // below. Columns are 160 apart and boxes 130 wide, which leaves 30 for each arrow.
    constexpr float boxWidth = 130, boxHeight = 58, dryY = 150, split = 150, sumX = 830;
    const float rows[]{ 40, 232 };
    const float columns[]{ 180, 340, 500, 660 };
    const auto centreY = dryY + boxHeight / 2;

    drawBox (g, { 20, dryY, 110, boxHeight }, "Input", "each channel", dryColour);
    drawArrow (g, { 130, centreY }, { split, centreY });

    for (int band = 0; band < 2; ++band)
    {
        const auto number = juce::String (band + 1);
        const auto y = rows[band];
        const auto rowY = y + boxHeight / 2;
        const juce::String titles[]{ "Band-pass", "Drive", "Curve", "Mix" };
        const juce::String details[]{ "Freq " + number + ", Q " + number, "Drive " + number, "Type " + number,
                                      "Mix " + number };

        g.setColour (ink);
        // Each band leaves the dry line at the split point, by a plain vertical line and then an
        // arrow into its first box.
        g.drawLine (split, centreY, split, rowY, 1.5f);
        drawArrow (g, { split, rowY }, { columns[0], rowY });
        for (int stage = 0; stage < 4; ++stage)
        {
            drawBox (g, { columns[stage], y, boxWidth, boxHeight }, titles[stage], details[stage],
                     curveColours[band == 0 ? 0 : 2]);
            // The last stage has no box to its right, so its arrow stops at 812, and the line
            // drawn after the loop carries on to the sum's column at 830.
            const auto next = stage < 3 ? columns[stage + 1] : sumX - 18;
            drawArrow (g, { columns[stage] + boxWidth, rowY }, { next, rowY });
        }
        g.drawLine (sumX - 18, rowY, sumX, rowY, 1.5f);
        // The circle of the sum has a radius of 18, so the first band's arrow comes down to its
        // top edge at 161 and the second's comes up to its bottom edge at 197.
        drawArrow (g, { sumX, rowY }, { sumX, band == 0 ? centreY - 18 : centreY + 18 });
    }

    g.setColour (ink);
    g.setFont (13.0f);
    g.drawText ("dry signal, untouched", juce::Rectangle<float> (columns[1], centreY - 20, 300, 16),
                juce::Justification::centred);
    drawArrow (g, { split, centreY }, { sumX - 18, centreY });
    g.drawEllipse (sumX - 18, centreY - 18, 36, 36, 1.5f);
    g.setFont (22.0f);
    g.drawText ("+", juce::Rectangle<float> (sumX - 18, centreY - 18, 36, 36), juce::Justification::centred);

    drawArrow (g, { sumX + 18, centreY }, { 870, centreY });
    drawBox (g, { 870, dryY, 110, boxHeight }, "Out Gain", "dB", wetColour);
    drawArrow (g, { 980, centreY }, { 1000, centreY });
    g.setColour (ink);
    g.setFont (14.0f);
    g.drawText ("Output", juce::Rectangle<float> (990, centreY + 14, 70, 18), juce::Justification::centred);

    savePng (image, file);
}

// The magnitude response of the plug-in's band filter, from its impulse response.
std::vector<float> bandPassResponse (float frequency, float q, int order)
{
    juce::dsp::StateVariableTPTFilter<float> filter;
    filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    // One channel, with a block size as long as the whole impulse response.
    filter.prepare ({ rate, 1u << order, 1 });
    filter.setCutoffFrequency (frequency);
    filter.setResonance (q);

    const auto size = 1 << order;
    // The transform works in place and needs room for twice its size in floats; the second half
    // starts as zeros.
    std::vector<float> samples ((size_t)size * 2, 0.0f);
    // A single 1 followed by zeros has the same strength at every frequency, so the spectrum of
    // what comes out is the filter's own response and needs no scaling.
    for (int i = 0; i < size; ++i)
        samples[(size_t)i] = filter.processSample (0, i == 0 ? 1.0f : 0.0f);

    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (samples.data());
    // Only the bins below half the sample rate are kept, where bin i stands for i * rate / size
    // hertz.
    samples.resize ((size_t)size / 2);
    // The floor of -120 dB keeps a magnitude of zero from becoming minus infinity.
    for (auto& value : samples)
        value = juce::Decibels::gainToDecibels (value, -120.0f);
    return samples;
}

void drawResponses (const juce::File& file)
{
    juce::Image image (juce::Image::RGB, 720, 420, true);
    juce::Graphics g (image);
    g.fillAll (paper);

    // The horizontal axis is in log10 of hertz, so each frequency has to be converted before it is
    // given to the plot.
    const Plot plot{ { 70, 40, 500, 330 }, { std::log10 (20.0f), std::log10 (20000.0f) }, { -40.0f, 25.0f } };
    plot.drawFrame (
        g,
        { std::log10 (50.0f), std::log10 (200.0f), std::log10 (1000.0f), std::log10 (5000.0f), std::log10 (20000.0f) },
        { -40.0f, -20.0f, 0.0f, 20.0f }, hertzLabel, "One band's filter at 1000 Hz (dB), at several Q");

    // 32768 points at 48000 Hz put the bins about 1.46 Hz apart, fine enough for the low end of
    // the logarithmic axis.
    constexpr int order = 15;
    const float qs[]{ 0.3f, 0.7f, 1.0f, 3.0f, 10.0f };
    for (size_t i = 0; i < std::size (qs); ++i)
    {
        const auto response = bandPassResponse (1000.0f, qs[i], order);
        juce::Path path;
        bool started = false;
        // Bin 0 is 0 Hz, which has no logarithm. The range test below then skips up to bin 14, at
        // about 20.5 Hz.
        for (size_t bin = 1; bin < response.size(); ++bin)
        {
            const auto frequency = (float)(bin * rate / (1 << order));
            if (frequency < 20.0f || frequency > 20000.0f)
                continue;
            // Values outside the plot's range are held at its edge, so a curve runs along the
            // frame and not out of it.
            const auto point = plot.at (std::log10 (frequency), juce::jlimit (-40.0f, 25.0f, response[bin]));
            // The first visible point has to open the path, or a line would be drawn to it from
            // the origin.
            started ? path.lineTo (point) : path.startNewSubPath (point);
            started = true;
        }
        g.setColour (curveColours[i]);
        g.strokePath (path, juce::PathStrokeType (2.0f));
        g.setFont (14.0f);
        g.drawText ("Q " + juce::String (qs[i], 1), 590, 60 + (int)i * 24, 120, 20, juce::Justification::centredLeft);
    }

    savePng (image, file);
}

// A second of a 500 Hz sine at half of full scale, as a band hands it to the curve.
juce::AudioBuffer<float> sine()
{
    juce::AudioBuffer<float> audio (1, (int)rate);
    // The phase is computed in double, so it stays exact over all 48000 samples; one cycle takes
    // 96 of them.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * 500.0 * i / rate));
    return audio;
}

// What each curve does to the sine at a drive of 4: the harmonics it adds.
void drawCurveSpectra (const juce::File& file)
{
    constexpr int panelWidth = 480, panelHeight = 190, header = 50, order = 14;
    const auto names = VantrelAudioProcessor::getCurveNames();
    // Rounded up for the two-column grid: five curves need three rows, with the last place left
    // empty.
    const auto rows = (names.size() + 1) / 2;
    // The dry signal and its spectrum are the same for every panel, so they are made once, before
    // the loop.
    const auto dry = sine();
    const auto drySpectrum = spectrumOf (dry, order);

    juce::Image image (juce::Image::RGB, 2 * panelWidth, header + rows * panelHeight, true);
    juce::Graphics g (image);
    g.fillAll (paper);
    g.setColour (ink);
    g.setFont (16.0f);
    g.drawText ("Spectrum (dB) of a 500 Hz sine driven into each curve at Drive 4", 20, 12, 2 * panelWidth - 200, 24,
                juce::Justification::centredLeft);
    drawLegend (g, 2 * panelWidth - 170, 8, "the curve");

    for (int curve = 0; curve < names.size(); ++curve)
    {
        auto driven = dry;
        // Reads from the dry buffer and writes to the copy, so each curve starts from the same
        // sine.
        for (int i = 0; i < driven.getNumSamples(); ++i)
            driven.setSample (0, i, VantrelAudioProcessor::applyDistortion (dry.getSample (0, i), 4.0f, curve));

        // Panels fill from left to right, then down: curve 3 falls in column 1 of row 1, at x 480
        // and y 50 + 190 = 240. The integer division has to come before the multiplication.
        const juce::Rectangle<float> panel ((float)(curve % 2 * panelWidth), (float)(header + curve / 2 * panelHeight),
                                            panelWidth, panelHeight);
        // The margins leave room inside the panel for the axis labels and for the curve's name
        // above the plot.
        const auto plot =
            spectrumPlot (panel.withTrimmedLeft (60).withTrimmedRight (20).withTrimmedTop (34).withTrimmedBottom (26));
        plot.drawFrame (g, { std::log10 (50.0f), std::log10 (500.0f), std::log10 (5000.0f) },
                        { -100.0f, -60.0f, -20.0f }, hertzLabel, names[curve]);
        drawSpectra (g, plot, drySpectrum, spectrumOf (driven, order), rate);
    }

    savePng (image, file);
}
} // namespace

void drawManualPictures (const juce::File& folder)
{
    // The folder has to exist before the first picture is saved into it.
    folder.createDirectory();
    drawFlow (folder.getChildFile ("flow.png"));
    drawResponses (folder.getChildFile ("responses.png"));
    drawCurveSpectra (folder.getChildFile ("curve-spectra.png"));
}
} // namespace morvelt::pictures
