/*
 * Turns audio into spectra and draws them, with their axes and legend, into PNG pictures. readWav
 * loads a file, spectrumOf averages it into one decibel value per frequency bin, and drawSpectra
 * lays a dry and a wet result over a Plot. Ticks and lines both go through Plot::at, so they agree
 * on where a value lies. Spectrum plots use log10 of the frequency as their x value, so ticks must
 * be given in that form. Files that cannot be decoded or written raise std::runtime_error.
 */
#include "PictureKit.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <iostream>
#include <tuple>

namespace morvelt::pictures
{
void savePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so without this a second run would leave the
    // old picture at the front.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream (image, stream))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    std::cout << "wrote " << file.getFullPathName() << "\n";
}

// The y range is mapped from bottom to top because pixel rows count downwards. In an area at 70,
// 40 of size 470 by 330 with ranges centred on zero, the point (0, 0) lands at 305, 205. Values
// outside the ranges are not clamped and land outside the area.
juce::Point<float> Plot::at (float x, float y) const
{
    return { juce::jmap (x, xs.getStart(), xs.getEnd(), area.getX(), area.getRight()),
             juce::jmap (y, ys.getStart(), ys.getEnd(), area.getBottom(), area.getY()) };
}

void Plot::drawFrame (juce::Graphics& g, const std::vector<float>& xTicks, const std::vector<float>& yTicks,
                      const std::function<juce::String (float)>& xLabel, const juce::String& title) const
{
    g.setFont (13.0f);
    for (const auto x : xTicks)
    {
        g.setColour (grid);
        // Only the x of the point is used, so the 0 passed for y is a filler that need not lie in
        // the range; the y labels below do the same with x.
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

Plot spectrumPlot (juce::Rectangle<float> area)
{
    // From 20 Hz to 20 kHz is three decades, 1.3 to 4.3 in log10, so each takes a third of the
    // width. drawSpectra skips and clamps to these same limits, so change both together.
    return { area, { std::log10 (20.0f), std::log10 (20000.0f) }, { -110.0f, -10.0f } };
}

juce::String hertzLabel (float log10OfHertz)
{
    return juce::String (std::pow (10.0f, log10OfHertz), 0) + " Hz";
}

juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the true makes the format delete it when no
    // reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());

    juce::AudioBuffer<float> audio ((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    rate = reader->sampleRate;
    return audio;
}

// Averages the magnitudes of half-overlapping Hann-windowed frames of the first channel; other
// channels are ignored. The result has 2^order / 2 bins.
std::vector<float> spectrumOf (const juce::AudioBuffer<float>& audio, int order)
{
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t)size, juce::dsp::WindowingFunction<float>::hann);
    // The frame is twice the FFT size because JUCE's transform works in place and needs that room.
    std::vector<float> sum ((size_t)size / 2, 0.0f), frame ((size_t)size * 2);
    int frames = 0;

    // Only whole frames count: with order 13, 48000 samples give starts from 0 to 36864, so 10
    // frames, and the rest is dropped.
    for (int start = 0; start + size <= audio.getNumSamples(); start += size / 2, ++frames)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (audio.getReadPointer (0, start), size, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), (size_t)size);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (size_t bin = 0; bin < sum.size(); ++bin)
            sum[bin] += frame[bin];
    }

    // With no whole frame, jmax avoids dividing by zero and each bin gets the floor of -120 dB.
    // Dividing by the size keeps a steady tone's level about the same for another order.
    for (auto& value : sum)
        value = juce::Decibels::gainToDecibels (value / (float)juce::jmax (frames, 1) / (float)size * 4.0f, -120.0f);
    return sum;
}

void drawSpectra (juce::Graphics& g, const Plot& plot, const std::vector<float>& dry, const std::vector<float>& wet,
                  double rate)
{
    const auto draw = [&] (const std::vector<float>& spectrum, juce::Colour colour)
    {
        juce::Path path;
        bool started = false;
        for (size_t bin = 1; bin < spectrum.size(); ++bin)
        {
            // The vector holds half the FFT size, hence the factor 2: at 48000 Hz with 4096 bins,
            // bin 171 is at about 1002 Hz.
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

    // Dry comes first, so that the wet line lies on top where they cross.
    draw (dry, dryColour);
    draw (wet, wetColour);
}

void drawLegend (juce::Graphics& g, int x, int y, const juce::String& wetName)
{
    for (const auto& [name, colour, row] :
         { std::tuple{ juce::String ("dry"), dryColour, 0 }, std::tuple{ wetName, wetColour, 1 } })
    {
        g.setColour (colour);
        g.drawText (name, x, y + row * 20, 120, 18, juce::Justification::centredLeft);
    }
}
} // namespace morvelt::pictures
