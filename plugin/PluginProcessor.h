#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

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
    int readCurveIndex (juce::StringRef parameterID) const;
    float readValue (juce::StringRef parameterID) const;
    void keepParametersTheStateDoesNotName (juce::ValueTree& restored) const;

    std::vector<juce::dsp::StateVariableTPTFilter<float>> filters1;
    std::vector<juce::dsp::StateVariableTPTFilter<float>> filters2;

    // Cutoffs at or above half the sample rate would make the filters run away.
    float maxCutoffHz = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelAudioProcessor)
};
