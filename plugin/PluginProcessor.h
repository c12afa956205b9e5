#pragma once

#include "BandFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <limits>
#include <vector>

class VantrelAudioProcessor final : public juce::AudioProcessor
{
public:
    VantrelAudioProcessor();
    ~VantrelAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static float applyDistortion (float sample, float drive, int curveIndex);

    // The five drive curves by choice index, as "type1" and "type2" list them.
    static juce::StringArray getCurveNames();

    juce::AudioProcessorValueTreeState apvts;

private:
    using Filter = VantrelBandFilter;

    // One band's parameters, reached through pointers the framework hands out once, so that the
    // audio thread never looks a parameter up by its ID.
    struct BandParameters
    {
        std::atomic<float>* frequency;
        std::atomic<float>* resonance;
        std::atomic<float>* drive;
        std::atomic<float>* mix;
        juce::AudioParameterChoice* curve;
    };

    // What a band's filters were last set from. Setting them costs a tangent, so a block sets
    // them only when these differ from its own values; "not a number" differs from every value.
    struct FilterInputs
    {
        float cutoff = std::numeric_limits<float>::quiet_NaN();
        float resonance = std::numeric_limits<float>::quiet_NaN();
    };

    BandParameters bandParametersOf (int band) const;
    void setBandFilters (std::vector<Filter>& filters, FilterInputs& lastInputs, float frequency, float resonance);
    float gainOf (float decibels);
    void keepParametersTheStateDoesNotName (juce::ValueTree& restored) const;

    const BandParameters bandParameters[2];
    std::atomic<float>* const outputGainDb;

    std::vector<Filter> filters1;
    std::vector<Filter> filters2;
    FilterInputs filterInputs1, filterInputs2;

    // The output gain as a factor, for the value in decibels it was computed from.
    float gainFactorDb = std::numeric_limits<float>::quiet_NaN();
    float gainFactor = 0.0f;

    double filterSampleRate = 44100.0;

    // Cutoffs at or above half the sample rate would make the filters run away.
    float maxCutoffHz = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelAudioProcessor)
};
