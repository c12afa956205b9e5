#pragma once

// What every picture of the project's documentation shares: its colours, a plot with a frame
// and a grid, spectra of renders, and writing the PNG file.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace morvelt::pictures
{
inline const juce::Colour paper{ 0xff141418 };
inline const juce::Colour ink{ 0xffd8d8d8 };
inline const juce::Colour grid{ 0x30ffffff };
inline const juce::Colour dryColour{ 0xff4fc3f7 };
inline const juce::Colour wetColour{ 0xffffa500 };
inline const juce::Colour curveColours[]{ juce::Colour (0xffffa500), juce::Colour (0xff4fc3f7),
                                          juce::Colour (0xff81c784), juce::Colour (0xffe57373),
                                          juce::Colour (0xffba68c8) };

void savePng (const juce::Image& image, const juce::File& file);

// Maps values onto a plot area with a frame, a grid and axis labels.
struct Plot
{
    juce::Rectangle<float> area;
    juce::Range<float> xs, ys;

    juce::Point<float> at (float x, float y) const;
    void drawFrame (juce::Graphics& g, const std::vector<float>& xTicks, const std::vector<float>& yTicks,
                    const std::function<juce::String (float)>& xLabel, const juce::String& title) const;
};

// 20 Hz to 20 kHz on a log scale, -110 to -10 dB.
Plot spectrumPlot (juce::Rectangle<float> area);
juce::String hertzLabel (float log10OfHertz);

juce::AudioBuffer<float> readWav (const juce::File& file, double& rate);

// The average magnitude spectrum of the first channel, in dB, over Hann-windowed frames of
// 2^order samples.
std::vector<float> spectrumOf (const juce::AudioBuffer<float>& audio, int order);

// The dry and the processed spectrum on a spectrum plot.
void drawSpectra (juce::Graphics& g, const Plot& plot, const std::vector<float>& dry, const std::vector<float>& wet,
                  double rate);

// Names the dry and the processed colour, in the font of the title above it.
void drawLegend (juce::Graphics& g, int x, int y, const juce::String& wetName);
} // namespace morvelt::pictures
