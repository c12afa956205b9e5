/*
 * Drives one plug-in through its VST3 life: it creates and initialises the component, then the
 * controller the component names, connects the two, processes audio and tears down. Parameter
 * changes reach the processor through process(), which joins those waiting in pending with those
 * of the call, while the controller hears of queued ones at once. State is read from the component
 * as bytes and goes back to the component first and the controller second. The processing flag
 * ties start() and stop() together, and start() must come before process() for the plug-in to be
 * active.
 */
#include "Vst3Calls.h"
#include "Vst3Host.h"
#include "Vst3HostObjects.h"

namespace morvelt::host
{
std::string toUtf8 (const vst::TChar* text)
{
    // Reads up to the terminating null, so the text must have one. The cast bridges two 16-bit
    // character types.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)))
        .toStdString();
}

vst::ParamID parameterIdOf (const std::string& stringId)
{
    std::uint32_t hash = 0;
    // Unsigned arithmetic wraps at 32 bits, and the cast to a byte keeps characters above 127 from
    // being sign-extended. The string "ab" gives 31 × 97 + 98 = 3105, and an empty one gives 0.
    for (const auto c : stringId)
        hash = 31u * hash + (std::uint8_t)c;
    return hash & 0x7fffffffu;
}

//==============================================================================
Instance::Instance (const Module& module)
    : hostContext (new HostContext(), false), componentHandler (new ComponentHandler(), false)
{
    componentClass = sb::FUID::fromTUID (module.findClass (kVstAudioEffectClass).cid);
    componentPtr = module.create<vst::IComponent> (componentClass.toTUID());

    if (componentPtr == nullptr)
        throw HostError ("the factory created no component");

    // The component is initialised before anything else is asked of it. The processor is another
    // interface of the same component, not a second instance from the factory.
    initialise (*componentPtr);
    processorPtr = queryFrom<vst::IAudioProcessor> (componentPtr.get());

    if (processorPtr == nullptr)
        throw HostError ("the component is no audio processor");

    sb::TUID controllerId{};
    check (componentPtr->getControllerClassId (controllerId), "getControllerClassId");
    controllerPtr = module.create<vst::IEditController> (controllerId);

    if (controllerPtr == nullptr)
        throw HostError ("the factory created no edit controller");

    initialise (*controllerPtr);
    check (controllerPtr->setComponentHandler (componentHandler.get()), "setComponentHandler");
    connect();
    // Brings the controller in line with the component's starting values, which needs both sides
    // initialised, and gives lastControllerSync() its first result.
    setComponentState (getState());
}

Instance::~Instance()
{
    stop();

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        // Each side drops its peer before either is terminated, so neither is left connected to a
        // finished partner.
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    // The smart pointers release after this body, in reverse order of declaration, so the host's
    // references to its handler and context go last.
    controllerPtr->terminate();
    componentPtr->terminate();
}

void Instance::initialise (sb::IPluginBase& part)
{
    check (part.initialize (hostContext.get()), "initialize");
}

void Instance::connect()
{
    componentConnection = queryFrom<vst::IConnectionPoint> (componentPtr.get());
    controllerConnection = queryFrom<vst::IConnectionPoint> (controllerPtr.get());

    if (componentConnection == nullptr || controllerConnection == nullptr)
        throw HostError ("the component and controller cannot be connected");

    // Each call tells one side about its peer, so messages in both directions need both calls.
    check (componentConnection->connect (controllerConnection), "connecting the component");
    check (controllerConnection->connect (componentConnection), "connecting the controller");
}

std::vector<vst::ParameterInfo> Instance::parameters() const
{
    std::vector<vst::ParameterInfo> result ((size_t)controllerPtr->getParameterCount());

    for (size_t i = 0; i < result.size(); ++i)
        check (controllerPtr->getParameterInfo ((sb::int32)i, result[i]), "getParameterInfo");

    return result;
}

vst::ParameterInfo Instance::parameter (const std::string& title) const
{
    // The match is exact, and the first parameter with the title wins.
    for (const auto& info : parameters())
        if (toUtf8 (info.title) == title)
            return info;

    throw HostError ("the plug-in has no parameter titled " + title);
}

std::string Instance::valueText (vst::ParamID id, double normalised) const
{
    vst::String128 text{};
    check (controllerPtr->getParamStringByValue (id, normalised, text), "getParamStringByValue");
    return toUtf8 (text);
}

double Instance::valueFromText (vst::ParamID id, const std::string& text) const
{
    vst::String128 wide{};
    const auto utf16 = juce::String (text).toUTF16();
    sb::UString (wide, 128).assign (reinterpret_cast<const sb::char16*> (utf16.getAddress()));
    vst::ParamValue value = 0;
    check (controllerPtr->getParamValueByString (id, wide, value), "getParamValueByString");
    return value;
}

bool Instance::setLayout (vst::SpeakerArrangement input, vst::SpeakerArrangement output)
{
    return processorPtr->setBusArrangements (&input, 1, &output, 1) == sb::kResultTrue;
}

void Instance::start (double sampleRate, int maxBlockSize, int channels)
{
    // Layout and setup may change only while the component is inactive, so a running session ends
    // first. This also lets start() be called again with new settings.
    stop();

    // One channel asks for mono, any other count for stereo.
    const auto arrangement = channels == 1 ? vst::SpeakerArr::kMono : vst::SpeakerArr::kStereo;
    if (!setLayout (arrangement, arrangement))
        throw HostError ("the plug-in refused a " + std::to_string (channels) + "-channel layout");

    vst::ProcessSetup setup{ vst::kRealtime, vst::kSample32, maxBlockSize, sampleRate };
    check (processorPtr->setupProcessing (setup), "setupProcessing");
    componentPtr->activateBus (vst::kAudio, vst::kInput, 0, true);
    componentPtr->activateBus (vst::kAudio, vst::kOutput, 0, true);
    check (componentPtr->setActive (true), "setActive");
    // The answer goes unchecked, as a plug-in may leave this call unimplemented.
    processorPtr->setProcessing (true);
    processing = true;
}

// Undoes start() in reverse order: processing ends before the component goes inactive. The flag
// makes a call without a running session do nothing, which start() and the destructor rely on.
void Instance::stop()
{
    if (!processing)
        return;

    processorPtr->setProcessing (false);
    componentPtr->setActive (false);
    processing = false;
}

void Instance::process (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples,
                        const std::vector<ParameterChange>& changes)
{
    // Taking the queued changes out first means they are sent once, even if the block fails. They
    // stand before the call's own changes, so for the same parameter the call's point comes later
    // in the queue.
    auto allChanges = std::move (pending);
    pending.clear();
    allChanges.insert (allChanges.end(), changes.begin(), changes.end());
    ParameterChanges parameterChanges (allChanges);

    vst::AudioBusBuffers input{};
    // The channel count comes from the list and not from the negotiated layout. The const is cast
    // away because the SDK uses one buffer type for input and output.
    input.numChannels = (sb::int32)inputs.size();
    input.channelBuffers32 = const_cast<float**> (inputs.data());

    vst::AudioBusBuffers output{};
    output.numChannels = (sb::int32)outputs.size();
    output.channelBuffers32 = const_cast<float**> (outputs.data());

    // Fields not set below, such as the output changes, events and process context, stay null.
    vst::ProcessData data{};
    data.processMode = vst::kRealtime;
    data.symbolicSampleSize = vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = &parameterChanges;

    check (processorPtr->process (data), "process");
}

void Instance::processInBlocks (std::vector<std::vector<float>>& channels, int blockSize,
                                const std::vector<ParameterChange>& changes)
{
    // The first channel sets the length, so the others must be at least as long. The block size
    // must be above 0, as the loop advances by it.
    const auto total = channels.empty() ? 0 : (int)channels.front().size();
    auto firstChanges = changes;
    // The input is a copy, so the plug-in gets separate input and output buffers although the
    // signal is replaced in place.
    std::vector<std::vector<float>> dry (channels.size(), std::vector<float> ((size_t)blockSize));

    // With 1000 samples and blocks of 480, the lengths are 480, 480 and 40. An empty signal still
    // gets one block of 0 samples, which carries the changes to the plug-in.
    for (int start = 0; start < total || (total == 0 && start == 0); start += blockSize)
    {
        const auto length = std::min (blockSize, total - start);
        std::vector<const float*> inputs;
        std::vector<float*> outputs;

        for (size_t c = 0; c < channels.size(); ++c)
        {
            std::copy_n (channels[c].data() + start, length, dry[c].data());
            inputs.push_back (dry[c].data());
            outputs.push_back (channels[c].data() + start);
        }

        process (inputs, outputs, length, firstChanges);
        firstChanges.clear();

        if (total == 0)
            break;
    }
}

void Instance::queueChange (vst::ParamID id, double normalised)
{
    controllerPtr->setParamNormalized (id, normalised);
    pending.push_back ({ id, normalised });
}

Bytes Instance::getState() const
{
    ComPtr<sb::MemoryStream> stream (new sb::MemoryStream(), false);
    check (componentPtr->getState (stream.get()), "getState");

    const auto* data = reinterpret_cast<const std::uint8_t*> (stream->getData());
    sb::int64 size = 0;
    // The stream position after the plug-in's writing serves as the size. The bytes are copied out
    // because the stream frees its memory on return.
    stream->tell (&size);
    return Bytes (data, data + size);
}

bool Instance::setState (const Bytes& state)
{
    // The stream reads the caller's bytes without copying or owning them, and const is cast away
    // to suit its constructor.
    sb::MemoryStream stream (const_cast<std::uint8_t*> (state.data()), (sb::TSize)state.size());

    // A refused state stops here, so the controller and the last sync result stay as they were.
    if (componentPtr->setState (&stream) != sb::kResultTrue)
        return false;

    setComponentState (state);
    return true;
}

const ControllerSync& Instance::setComponentState (const Bytes& state)
{
    sb::MemoryStream stream (const_cast<std::uint8_t*> (state.data()), (sb::TSize)state.size());
    const auto callsBefore = componentHandler->calls().size();
    controllerSync.answer = controllerPtr->setComponentState (&stream);

    const auto calls = componentHandler->calls();
    // The log only grows, so the entries from the old count on are the new ones: with 3 calls
    // before and 5 after, entries 3 and 4. A call from another thread in that span counts too.
    controllerSync.callbacksDuringTheCall.assign (calls.begin() + (std::ptrdiff_t)callsBefore, calls.end());
    // The reference is to a member that the next sync overwrites, so copy it to compare two
    // results.
    return controllerSync;
}

std::vector<HostCallback> Instance::hostCallbacks() const
{
    return componentHandler->calls();
}
} // namespace morvelt::host
