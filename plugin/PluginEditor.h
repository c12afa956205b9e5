/*
 * Declares the plug-in window: one set of controls for each of two bands, an output knob and the
 * preset menu. Member order matters here, because members are destroyed in reverse: the menu goes
 * first, then the attachments, then the controls they listen to.
 */
#pragma once

#include "PluginProcessor.h"
#include "PresetMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VantrelAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    // The processor is kept by reference and must outlive the editor.
    explicit VantrelAudioProcessorEditor (VantrelAudioProcessor&);
    ~VantrelAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // A right-click anywhere outside the controls opens the preset menu.
    void mouseDown (const juce::MouseEvent&) override;

    // The reference is valid only as long as the editor is.
    VantrelPresetMenu& getPresetMenu() noexcept { return presetMenu; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void setupCaption (juce::Label& label, const juce::String& caption);
    // Styles the knob and adds it with its caption, but binds nothing; the constructor creates the
    // attachment afterwards.
    void setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& caption);
    void setupSelector (juce::ComboBox& selector, juce::Label& label, const juce::String& caption,
                        const juce::StringArray& curveNames);
    // Static because it draws only from its arguments.
    static void drawSectionPanel (juce::Graphics&, juce::Rectangle<float> area);

    VantrelAudioProcessor& ownerProcessor;
    juce::Image logoImage;

    juce::Slider freq1Slider, q1Slider, drive1Slider, mix1Slider;
    juce::Label freq1Label, q1Label, drive1Label, mix1Label;
    juce::ComboBox type1Box;
    juce::Label type1Label;

    juce::Slider freq2Slider, q2Slider, drive2Slider, mix2Slider;
    juce::Label freq2Label, q2Label, drive2Label, mix2Label;
    juce::ComboBox type2Box;
    juce::Label type2Label;

    juce::Slider outputGainSlider;
    juce::Label outputGainLabel;

    // Declared after the controls so that every binding goes before the control it binds.
    std::unique_ptr<SliderAttachment> freq1Attachment, q1Attachment, drive1Attachment, mix1Attachment;
    std::unique_ptr<SliderAttachment> freq2Attachment, q2Attachment, drive2Attachment, mix2Attachment;
    std::unique_ptr<SliderAttachment> outputGainAttachment;
    std::unique_ptr<ComboBoxAttachment> type1Attachment, type2Attachment;

    // Receives the editor while that is still being constructed. Being last, it is built when all
    // the controls above already exist.
    VantrelPresetMenu presetMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelAudioProcessorEditor)
};
