/*
 * Runs the audio side of the plug-in: it declares the parameters, processes blocks through two
 * filter-and-drive bands, and saves and restores the state. prepareToPlay() sizes the filters and
 * must run before processBlock(), which reads the parameters once, updates filters whose settings
 * changed and hands the buffer to the drive chain. Filter coefficients and the output gain are
 * cached with the inputs they came from, so unchanged settings cost only a comparison. Parameter
 * IDs tie this code to the editor, the presets and saved sessions, so renaming one breaks all of
 * them.
 */
#include "PluginProcessor.h"
#include "DriveChain.h"
#include "ExactMath.h"
#include "PluginEditor.h"
#include "StateGuard.h"

namespace
{
// Keeps every cutoff below half the sample rate with enough room for the filter's
// coefficient (a tangent) to stay finite; at 44.1 kHz the bound is 21.6 kHz, above
// the top of the frequency range, so those rates are not touched.
constexpr double maxCutoffFractionOfSampleRate = 0.49;

// The 1 is the framework's version hint for the parameter, shared by all of them here.
juce::ParameterID idOf (const char* parameterID)
{
    return { parameterID, 1 };
}

// Adds one band's five parameters, each ID being a stem plus the band number, such as "freq1" or
// "mix2". bandParametersOf() builds the same strings to find them again.
void addBandParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, int band, float defaultFrequency)
{
    const auto suffix = juce::String (band);
    const auto id = [&suffix] (const char* stem) { return idOf ((stem + suffix).toRawUTF8()); };

    // The skew of 0.25 gives the low frequencies most of the knob's travel: its middle is 20 +
    // 19980 * 0.5^4 = 1268.75, which snaps to 1269 Hz.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        id ("freq"), "Freq " + suffix, juce::NormalisableRange<float> (20.0f, 20000.0f, 1.0f, 0.25f),
        defaultFrequency));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        id ("q"), "Q " + suffix, juce::NormalisableRange<float> (0.1f, 10.0f, 0.01f, 0.5f), 1.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (id ("type"), "Type " + suffix,
                                                              VantrelAudioProcessor::getCurveNames(), 0));
    // With a skew of 0.4 the middle of the knob is 1 + 49 * 0.5^2.5, about 9.7, so low drive gets
    // the finer control.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        id ("drive"), "Drive " + suffix, juce::NormalisableRange<float> (1.0f, 50.0f, 0.1f, 0.4f), 5.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        id ("mix"), "Mix " + suffix, juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f, 1.0f), 0.7f));
}

// One block's values for a band, split by user: frequency and resonance set the filters here, and
// the rest goes to the drive chain as it is.
struct BandSettings
{
    float frequency, resonance;
    VantrelBand band;
};
} // namespace

// The pointers are fetched from apvts, so apvts must be declared before them in the class; members
// are initialised in declaration order, whatever the order written here.
VantrelAudioProcessor::VantrelAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", createParameterLayout()), bandParameters{ bandParametersOf (1),
                                                                                     bandParametersOf (2) },
      outputGainDb (apvts.getRawParameterValue ("outputGain"))
{
}

VantrelAudioProcessor::~VantrelAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VantrelAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addBandParameters (layout, 1, 400.0f);
    addBandParameters (layout, 2, 3000.0f);
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        idOf ("outputGain"), "Out Gain", juce::NormalisableRange<float> (-24.0f, 12.0f, 0.1f, 1.0f), 0.0f));
    return layout;
}

juce::StringArray VantrelAudioProcessor::getCurveNames()
{
    // Parameters and saved states hold a curve as its index in this list, so reordering or
    // inserting names would change what existing sessions select.
    return { "Solid State", "Germanium", "Tube", "Fuzz", "Tube Screamer" };
}

const juce::String VantrelAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

double VantrelAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool VantrelAudioProcessor::acceptsMidi() const
{
    return false;
}
bool VantrelAudioProcessor::producesMidi() const
{
    return false;
}
bool VantrelAudioProcessor::isMidiEffect() const
{
    return false;
}

// Presets do not go through the host's program interface, which sees a single nameless program.
int VantrelAudioProcessor::getNumPrograms()
{
    return 1;
}
int VantrelAudioProcessor::getCurrentProgram()
{
    return 0;
}
void VantrelAudioProcessor::setCurrentProgram (int) {}
const juce::String VantrelAudioProcessor::getProgramName (int)
{
    return {};
}
void VantrelAudioProcessor::changeProgramName (int, const juce::String&) {}

// Accepts mono to mono and stereo to stereo; mixed layouts are refused because the processing
// works in place, each channel on itself.
bool VantrelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void VantrelAudioProcessor::prepareToPlay (double sampleRate, int)
{
    const auto channels = (size_t)getTotalNumInputChannels();
    // Replacing the vectors' contents also clears what the filters remembered, so no sound from
    // before a restart leaks into the next one.
    filters1.assign (channels, {});
    filters2.assign (channels, {});

    filterSampleRate = sampleRate;
    // At 48 kHz this gives 23520 Hz, above the frequency range; at 32 kHz it gives 15680 Hz, so
    // higher settings are held there.
    maxCutoffHz = (float)(sampleRate * maxCutoffFractionOfSampleRate);
    // The filters start silent and unset: the next block sets them from its own values.
    filterInputs1 = {};
    filterInputs2 = {};
    VantrelDriveChain::chooseLoop();
}

void VantrelAudioProcessor::releaseResources() {}

// The pointers belong to apvts and stay valid as long as it does. The curve needs the parameter
// object itself, since its index is read through getIndex().
VantrelAudioProcessor::BandParameters VantrelAudioProcessor::bandParametersOf (int band) const
{
    const auto suffix = juce::String (band);
    return { apvts.getRawParameterValue ("freq" + suffix), apvts.getRawParameterValue ("q" + suffix),
             apvts.getRawParameterValue ("drive" + suffix), apvts.getRawParameterValue ("mix" + suffix),
             dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter ("type" + suffix)) };
}

void VantrelAudioProcessor::setBandFilters (std::vector<Filter>& filters, FilterInputs& lastInputs, float frequency,
                                            float resonance)
{
    const auto cutoff = juce::jmin (frequency, maxCutoffHz);

    // The comparison uses the limited cutoff. At 32 kHz a move from 20000 to 18000 Hz gives 15680
    // both times and costs nothing. After prepareToPlay() the stored values are "not a number",
    // which equals nothing, so the first block always gets past this test.
    if (cutoff == lastInputs.cutoff && resonance == lastInputs.resonance)
        return;

    // Every filter, used in this block or not, so that none is left with older settings.
    const auto coefficients = Filter::Coefficients::of (filterSampleRate, cutoff, resonance);
    for (auto& filter : filters)
        filter.setCoefficients (coefficients);

    lastInputs = { cutoff, resonance };
}

// Converts decibels to a factor only when the value changes: 0 dB gives 1, 12 dB about 3.98 and
// -24 dB about 0.063. Values of -100 dB or less give silence. The stored value starts as "not a
// number", so the first call computes.
float VantrelAudioProcessor::gainOf (float decibels)
{
    if (decibels != gainFactorDb)
    {
        gainFactor = decibels > -100.0f ? morvelt::math::pow10 (0.05f * decibels) : 0.0f;
        gainFactorDb = decibels;
    }

    return gainFactor;
}

float VantrelAudioProcessor::applyDistortion (float sample, float drive, int curveIndex)
{
    return VantrelDriveChain::applyDistortion (sample, drive, curveIndex);
}

void VantrelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Decaying filter values can become denormal numbers, which are very slow on many processors;
    // while this object lives they are treated as zero.
    juce::ScopedNoDenormals noDenormals;

    const auto numInputs = getTotalNumInputChannels();
    const auto numSamples = buffer.getNumSamples();

    // Outputs without a matching input may hold leftover data, so they are silenced.
    for (auto channel = numInputs; channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // One snapshot of the parameters per block: changes land at the next block boundary.
    const auto readBand = [] (const BandParameters& parameters)
    {
        return BandSettings{ parameters.frequency->load(),
                             parameters.resonance->load(),
                             { parameters.drive->load(), parameters.mix->load(),
                               parameters.curve != nullptr ? parameters.curve->getIndex() : 0 } };
    };
    const auto band1 = readBand (bandParameters[0]);
    const auto band2 = readBand (bandParameters[1]);
    const auto gain = gainOf (outputGainDb->load());

    // Both bands' filters must be set before the chain runs, since it receives only the filters
    // and not the frequency or resonance.
    setBandFilters (filters1, filterInputs1, band1.frequency, band1.resonance);
    setBandFilters (filters2, filterInputs2, band2.frequency, band2.resonance);

    // A block may arrive with more channels than prepareToPlay saw; those channels
    // get no band, only the output gain, and never a filter beyond the vectors' end.
    const auto filteredChannels = juce::jmin (numInputs, (int)filters1.size(), (int)filters2.size());

    VantrelDriveChain::process (buffer.getArrayOfWritePointers(), filteredChannels, numSamples, filters1.data(),
                                filters2.data(), band1.band, band2.band, gain);

    // These channels were not passed to the chain, which applies the gain to the others, so they
    // get it here to keep the levels in step.
    for (auto channel = filteredChannels; channel < numInputs; ++channel)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel), gain, numSamples);
}

bool VantrelAudioProcessor::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* VantrelAudioProcessor::createEditor()
{
    // The caller takes ownership of the editor and deletes it.
    return new VantrelAudioProcessorEditor (*this);
}

void VantrelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Works on a copy, so parameters that move during the conversion to XML do not disturb it.
    const auto state = apvts.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

// Nothing changes until the data has passed the guard, parsed as XML and shown the expected root
// tag; data that fails any of these is ignored without a message, and the current settings stay.
void VantrelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (!isSafeToParse (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || !xml->hasTagName (apvts.state.getType()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    // Must come before replaceState(), which is where unnamed parameters would be reset.
    keepParametersTheStateDoesNotName (restored);
    apvts.replaceState (restored);
}

// The framework would reset a parameter that the restored tree does not name to its
// default; a state from an older or edited session must leave it as it is instead.
void VantrelAudioProcessor::keepParametersTheStateDoesNotName (juce::ValueTree& restored) const
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value"), parameterType ("PARAM");

    for (auto* parameter : getParameters())
    {
        // The reference cast throws if a parameter is not a ranged one. All those added in
        // createParameterLayout() are.
        const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&> (*parameter);
        const auto id = ranged.getParameterID();

        if (restored.getChildWithProperty (idProperty, id).isValid())
            continue;

        juce::ValueTree child (parameterType);
        child.setProperty (idProperty, id, nullptr);
        // The tree holds values in the parameter's own units and not as 0 to 1, so a frequency of
        // 400 Hz is stored as 400.
        child.setProperty (valueProperty, ranged.convertFrom0to1 (ranged.getValue()), nullptr);
        restored.appendChild (child, nullptr);
    }
}

// The framework's wrappers call this to create each plug-in instance, and the caller owns the
// result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VantrelAudioProcessor();
}
