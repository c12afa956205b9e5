/*
 * Builds the plug-in window and binds its controls to the processor's parameters. The constructor
 * sets the size, prepares the knobs and selectors through the setup helpers, and then binds each
 * to a parameter ID; from there the attachments carry values both ways. Painting draws only the
 * backdrop, with panels and captions at fixed coordinates, while resized() places the controls
 * over it, so the two sets of numbers must be changed together. Right-clicks that reach the editor
 * itself go to the preset menu.
 */
#include "PluginEditor.h"

#include "BinaryData.h"
#include "EditorColours.h"

namespace
{
// The layout is written for this size: the right-hand panels end at 705 and the lowest at 375,
// which leaves a margin of 15 on both sides.
constexpr int editorWidth = 720;
constexpr int editorHeight = 390;
} // namespace

VantrelAudioProcessorEditor::VantrelAudioProcessorEditor (VantrelAudioProcessor& p)
    : AudioProcessorEditor (&p), ownerProcessor (p), presetMenu (p, *this)
{
    // This calls resized() at once, which works because the controls are members and already
    // exist, even though they have not been added to the editor yet.
    setSize (editorWidth, editorHeight);

    // The cache shares one decoded image between editors that are open together. An image that
    // cannot be decoded comes back invalid, which paint() checks for.
    logoImage = juce::ImageCache::getFromMemory (BinaryData::logo_png, BinaryData::logo_pngSize);

    // The same list builds the "type1" and "type2" parameters, so an item's position in a selector
    // equals the parameter's choice index.
    const auto curveNames = VantrelAudioProcessor::getCurveNames();

    setupKnob (freq1Slider, freq1Label, "Freq 1");
    setupKnob (q1Slider, q1Label, "Q 1");
    setupKnob (drive1Slider, drive1Label, "Drive 1");
    setupKnob (mix1Slider, mix1Label, "Mix 1");
    setupSelector (type1Box, type1Label, "Type 1", curveNames);

    setupKnob (freq2Slider, freq2Label, "Freq 2");
    setupKnob (q2Slider, q2Label, "Q 2");
    setupKnob (drive2Slider, drive2Label, "Drive 2");
    setupKnob (mix2Slider, mix2Label, "Mix 2");
    setupSelector (type2Box, type2Label, "Type 2", curveNames);

    setupKnob (outputGainSlider, outputGainLabel, "Out Gain");

    // Each attachment shows the parameter's current value at once, so the selectors
    // need their items before they are bound.
    auto& tree = ownerProcessor.apvts;
    // The IDs must match those the processor declares. A slider attachment also gives its slider
    // the parameter's range, step and skew, which is why setupKnob() sets none of them.
    freq1Attachment = std::make_unique<SliderAttachment> (tree, "freq1", freq1Slider);
    q1Attachment = std::make_unique<SliderAttachment> (tree, "q1", q1Slider);
    drive1Attachment = std::make_unique<SliderAttachment> (tree, "drive1", drive1Slider);
    mix1Attachment = std::make_unique<SliderAttachment> (tree, "mix1", mix1Slider);
    type1Attachment = std::make_unique<ComboBoxAttachment> (tree, "type1", type1Box);
    freq2Attachment = std::make_unique<SliderAttachment> (tree, "freq2", freq2Slider);
    q2Attachment = std::make_unique<SliderAttachment> (tree, "q2", q2Slider);
    drive2Attachment = std::make_unique<SliderAttachment> (tree, "drive2", drive2Slider);
    mix2Attachment = std::make_unique<SliderAttachment> (tree, "mix2", mix2Slider);
    type2Attachment = std::make_unique<ComboBoxAttachment> (tree, "type2", type2Box);
    outputGainAttachment = std::make_unique<SliderAttachment> (tree, "outputGain", outputGainSlider);
}

void VantrelAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    // isPopupMenu() also covers ctrl-click on a Mac. Knobs and selectors receive their own clicks,
    // so those do not arrive here.
    if (event.mods.isPopupMenu())
        presetMenu.showAtMouse();
}

VantrelAudioProcessorEditor::~VantrelAudioProcessorEditor() = default;

// Captions let clicks through, so that a right-click on one opens the preset menu.
void VantrelAudioProcessorEditor::setupCaption (juce::Label& label, const juce::String& caption)
{
    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    // The first false is for the label itself, the second for any children it may have.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

void VantrelAudioProcessorEditor::setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& caption)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The false leaves the value box editable. The box takes 18 pixels of the slider's height, so
    // a band knob of 72 keeps 54 for the dial and the output knob of 48 keeps 30.
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 18);
    addAndMakeVisible (knob);

    setupCaption (label, caption);
}

void VantrelAudioProcessorEditor::setupSelector (juce::ComboBox& selector, juce::Label& label,
                                                 const juce::String& caption, const juce::StringArray& curveNames)
{
    // Item IDs start at 1 because a combo box uses 0 for "nothing selected". Choice index 2,
    // "Tube", is therefore item ID 3.
    selector.addItemList (curveNames, 1);
    addAndMakeVisible (selector);

    setupCaption (label, caption);
}

// Leaves orange and the 14-point font set in the graphics context. paint() relies on this when it
// draws the caption straight after the panel.
void VantrelAudioProcessorEditor::drawSectionPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (area, 6.0f, 1.5f);
    g.setColour (juce::Colours::orange);
    g.setFont (14.0f);
}

void VantrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (EditorColours::background);

    // The logo sits at the left of its 120 by 45 box, centred vertically, and is shrunk if it is
    // too large but never enlarged.
    if (logoImage.isValid())
        g.drawImageWithin (logoImage, 20, 10, 120, 45,
                           juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid |
                               juce::RectanglePlacement::onlyReduceInSize,
                           false);

    g.setColour (EditorColours::title);
    g.setFont (28.0f);
    g.drawText ("Morvelt", 150, 12, 550, 40, juce::Justification::centredRight, true);

    g.setColour (juce::Colours::orange.withAlpha (0.4f));
    g.drawLine ({ 15.0f, 58.0f, 705.0f, 58.0f }, 1.5f);

    // A panel outline and its caption, kept together so that the two move as one.
    struct Section
    {
        juce::Rectangle<float> panel;
        const char* caption;
        juce::Rectangle<int> captionArea;
    };

    // Band 2 repeats band 1 shifted right by 355: the panel goes from 15 to 370 and the caption
    // from 25 to 380.
    static const Section sections[]{
        { { 15.0f, 68.0f, 335.0f, 215.0f }, "BAND 1", { 25, 73, 100, 20 } },
        { { 370.0f, 68.0f, 335.0f, 215.0f }, "BAND 2", { 380, 73, 100, 20 } },
        { { 15.0f, 295.0f, 690.0f, 80.0f }, "MASTER CONTROL", { 25, 300, 180, 20 } },
    };

    for (const auto& section : sections)
    {
        // The panel comes first, since it also sets the colour and font for the caption.
        drawSectionPanel (g, section.panel);
        g.drawText (section.caption, section.captionArea, juce::Justification::left, true);
    }
}

void VantrelAudioProcessorEditor::resized()
{
    // Holds a reference, so setting the bounds through a placement moves the editor's own control
    // and not a copy.
    struct Placement
    {
        juce::Component& component;
        juce::Rectangle<int> bounds;
    };

    // Each label is 18 high and sits directly on its knob: 95 + 18 = 113. Band 2 uses band 1's
    // positions plus 355, so 22 becomes 377 and 82 becomes 437. The output knob is centred in the
    // window: 310 + 50 = 360, half of 720.
    const Placement layout[]{
        { freq1Label, { 22, 95, 75, 18 } },
        { freq1Slider, { 22, 113, 75, 72 } },
        { q1Label, { 97, 95, 75, 18 } },
        { q1Slider, { 97, 113, 75, 72 } },
        { drive1Label, { 172, 95, 75, 18 } },
        { drive1Slider, { 172, 113, 75, 72 } },
        { mix1Label, { 247, 95, 75, 18 } },
        { mix1Slider, { 247, 113, 75, 72 } },
        { type1Label, { 82, 195, 200, 18 } },
        { type1Box, { 82, 215, 200, 26 } },
        { freq2Label, { 377, 95, 75, 18 } },
        { freq2Slider, { 377, 113, 75, 72 } },
        { q2Label, { 452, 95, 75, 18 } },
        { q2Slider, { 452, 113, 75, 72 } },
        { drive2Label, { 527, 95, 75, 18 } },
        { drive2Slider, { 527, 113, 75, 72 } },
        { mix2Label, { 602, 95, 75, 18 } },
        { mix2Slider, { 602, 113, 75, 72 } },
        { type2Label, { 437, 195, 200, 18 } },
        { type2Box, { 437, 215, 200, 26 } },
        { outputGainLabel, { 310, 305, 100, 18 } },
        { outputGainSlider, { 310, 323, 100, 48 } },
    };

    for (const auto& placement : layout)
        placement.component.setBounds (placement.bounds);
}
