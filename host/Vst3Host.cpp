/*
 * Plays the host to a VST3 plug-in: loads its module, creates and links its component and
 * controller, and drives audio, parameters, state and presets through them. Module holds the
 * library and its factory; Instance is built from it and must be started before it processes. A
 * queued parameter change reaches the controller at once but the component only with the next
 * block, so it waits in a list in between. State goes to the component first and then to the
 * controller. Calls that the plug-in makes back are recorded under a lock.
 */
#include "Vst3Host.h"
#include "Platform.h"

#include <cstring>
#include <filesystem>
#include <mutex>

namespace morvelt::host
{
namespace
{
// Host-side parameter queues: the plug-in only reads them during process().
class ValueQueue final : public vst::IParamValueQueue
{
public:
    explicit ValueQueue (vst::ParamID idIn) : id (idIn) {}

    vst::ParamID PLUGIN_API getParameterId() override { return id; }
    sb::int32 PLUGIN_API getPointCount() override { return (sb::int32)points.size(); }

    sb::tresult PLUGIN_API getPoint (sb::int32 index, sb::int32& offset, vst::ParamValue& value) override
    {
        if (index < 0 || (size_t)index >= points.size())
            return sb::kInvalidArgument;

        offset = points[(size_t)index].first;
        value = points[(size_t)index].second;
        return sb::kResultOk;
    }

    // Appends without sorting, so the points of a parameter keep the order in which they were
    // added.
    sb::tresult PLUGIN_API addPoint (sb::int32 offset, vst::ParamValue value, sb::int32& index) override
    {
        index = (sb::int32)points.size();
        points.emplace_back (offset, value);
        return sb::kResultOk;
    }

    sb::tresult PLUGIN_API queryInterface (const sb::TUID, void** obj) override
    {
        *obj = nullptr;
        return sb::kNoInterface;
    }

    // A fixed count: ParameterChanges owns the queue, so references taken by the plug-in neither
    // extend nor end its life.
    sb::uint32 PLUGIN_API addRef() override { return 1; }
    sb::uint32 PLUGIN_API release() override { return 1; }

private:
    vst::ParamID id;
    std::vector<std::pair<sb::int32, vst::ParamValue>> points;
};

class ParameterChanges final : public vst::IParameterChanges
{
public:
    // Groups the changes by parameter: two for ID 5 and one for ID 7 make two queues, the first
    // with two points.
    explicit ParameterChanges (const std::vector<ParameterChange>& changes)
    {
        for (const auto& change : changes)
        {
            sb::int32 index = 0;
            addParameterData (change.id, index)->addPoint (change.sampleOffset, change.normalised, index);
        }
    }

    sb::int32 PLUGIN_API getParameterCount() override { return (sb::int32)queues.size(); }

    vst::IParamValueQueue* PLUGIN_API getParameterData (sb::int32 index) override
    {
        return index >= 0 && (size_t)index < queues.size() ? queues[(size_t)index].get() : nullptr;
    }

    // Answers the parameter's existing queue or adds one at the end, so a parameter never has two
    // queues and the plug-in finds all its points in one place.
    vst::IParamValueQueue* PLUGIN_API addParameterData (const vst::ParamID& id, sb::int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i]->getParameterId() == id)
            {
                index = (sb::int32)i;
                return queues[i].get();
            }
        }

        index = (sb::int32)queues.size();
        queues.push_back (std::make_unique<ValueQueue> (id));
        return queues.back().get();
    }

    sb::tresult PLUGIN_API queryInterface (const sb::TUID, void** obj) override
    {
        *obj = nullptr;
        return sb::kNoInterface;
    }

    // The object lives on the stack of Instance::process(), so no reference can keep it alive; a
    // plug-in may use it only during that call.
    sb::uint32 PLUGIN_API addRef() override { return 1; }
    sb::uint32 PLUGIN_API release() override { return 1; }

private:
    // Held by pointer, so queues already handed out stay where they are when the vector grows.
    std::vector<std::unique_ptr<ValueQueue>> queues;
};

} // namespace

// A host-side object that offers one interface, counted by its references and deleted with the
// last one.
template <typename Interface>
class HostObject : public Interface
{
public:
    virtual ~HostObject() = default;

    // A successful query adds a reference, which the caller must release; a refused one clears the
    // caller's pointer.
    sb::tresult PLUGIN_API queryInterface (const sb::TUID wanted, void** obj) override
    {
        if (sb::FUnknownPrivate::iidEqual (wanted, Interface::iid) ||
            sb::FUnknownPrivate::iidEqual (wanted, sb::FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Interface*> (this);
            return sb::kResultOk;
        }

        *obj = nullptr;
        return sb::kNoInterface;
    }

    sb::uint32 PLUGIN_API addRef() override { return (sb::uint32)++refCount; }

    sb::uint32 PLUGIN_API release() override
    {
        // The count is kept in a local because the member is gone once the object is deleted.
        const auto remaining = --refCount;
        if (remaining == 0)
            delete this;
        return (sb::uint32)remaining;
    }

private:
    // Starts at one for the creator, whose ComPtr takes that reference over without adding its
    // own.
    std::atomic<int> refCount{ 1 };
};

namespace
{
// The component and controller are connected directly, so the host needs to create
// no messages for them.
class HostContext final : public HostObject<vst::IHostApplication>
{
public:
    sb::tresult PLUGIN_API getName (vst::String128 name) override
    {
        sb::UString (name, 128).fromAscii ("Morvelt test host");
        return sb::kResultOk;
    }

    sb::tresult PLUGIN_API createInstance (sb::TUID, sb::TUID, void** obj) override
    {
        *obj = nullptr;
        return sb::kResultFalse;
    }
};

} // namespace

// The host's side of IComponentHandler. The plug-in may call it from its own message thread too.
class ComponentHandler final : public HostObject<vst::IComponentHandler>
{
public:
    sb::tresult PLUGIN_API beginEdit (vst::ParamID id) override { return record (HostCallback::Kind::beginEdit, id); }

    // Only the parameter's ID is recorded; the new value is dropped.
    sb::tresult PLUGIN_API performEdit (vst::ParamID id, vst::ParamValue) override
    {
        return record (HostCallback::Kind::performEdit, id);
    }

    sb::tresult PLUGIN_API endEdit (vst::ParamID id) override { return record (HostCallback::Kind::endEdit, id); }

    sb::tresult PLUGIN_API restartComponent (sb::int32 flags) override
    {
        return record (HostCallback::Kind::restartComponent, (std::uint32_t)flags);
    }

    // Returns a copy made under the lock, so a caller can walk it while another thread adds more.
    std::vector<HostCallback> calls() const
    {
        const std::lock_guard lock (mutex);
        return recorded;
    }

private:
    sb::tresult record (HostCallback::Kind kind, std::uint32_t argument)
    {
        const std::lock_guard lock (mutex);
        recorded.push_back ({ kind, argument });
        return sb::kResultOk;
    }

    mutable std::mutex mutex;
    // Only grows, in order of arrival; Instance::setComponentState relies on this to tell new
    // calls from old ones.
    std::vector<HostCallback> recorded;
};

namespace
{
template <typename Interface>
ComPtr<Interface> queryFrom (sb::FUnknown* object)
{
    Interface* result = nullptr;
    if (object == nullptr ||
        object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != sb::kResultOk)
        return {};
    // queryInterface has already added a reference for the caller, so the ComPtr takes that one
    // over; counting again would leak the object.
    return ComPtr<Interface> (result, false);
}

// A chunk of a preset file, once its place is known to lie inside the file.
Bytes chunkOf (const vst::PresetFile& preset, vst::ChunkType type, const Bytes& file)
{
    const auto* entry = preset.getEntry (type);
    // A missing chunk is no error here; the caller gets empty bytes and decides.
    if (entry == nullptr)
        return {};

    const auto size = (sb::TSize)file.size();
    // Compares the size with the room left after the offset, because adding the two could
    // overflow. In a file of 100 bytes, a chunk of 20 at offset 90 fails, as 20 is more than 10.
    // The chunk ID has no terminating zero, so the message gives its length.
    if (entry->offset < 0 || entry->size < 0 || entry->offset > size || entry->size > size - entry->offset)
        throw HostError ("the preset's " + std::string (vst::getChunkID (type), sizeof (vst::ChunkID)) +
                         " chunk lies outside the file (" + std::to_string (entry->size) + " bytes at " +
                         std::to_string (entry->offset) + " of " + std::to_string (size) + ")");

    const auto first = file.begin() + (std::ptrdiff_t)entry->offset;
    return Bytes (first, first + (std::ptrdiff_t)entry->size);
}

std::string classIdText (const sb::FUID& id)
{
    // Room for the 32 hex digits of a class ID and the terminating zero.
    char text[40]{};
    id.toString (text);
    return text;
}

std::string presetMetaInfo (const std::string& name)
{
    // The ampersand must be replaced first; later on, the ampersands that the other replacements
    // put in would be escaped a second time.
    const auto escaped = juce::String (name)
                             .replace ("&", "&amp;")
                             .replace ("\"", "&quot;")
                             .replace ("<", "&lt;")
                             .replace (">", "&gt;")
                             .toStdString();
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n"
           "\t<Attr id=\"MediaType\" value=\"VstPreset\" type=\"string\" flags=\"writeProtected\"/>\n"
           "\t<Attr id=\"Name\" value=\"" +
           escaped + "\" type=\"string\"/>\n</MetaInfo>\n";
}

void check (sb::tresult result, const char* what)
{
    if (result != sb::kResultOk)
        throw HostError (std::string ("the plug-in refused ") + what + " (result " + std::to_string (result) + ")");
}

} // namespace

// The text must end in a zero, since no length is passed.
std::string toUtf8 (const vst::TChar* text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)))
        .toStdString();
}

//==============================================================================
Module::Module (const std::string& path) : bundlePath (path)
{
    const auto file = platform::moduleFileOf (std::filesystem::path (path));

    // Checking for the file first gives a message about the bundle, which the loader's own error
    // would not.
    if (!std::filesystem::is_regular_file (file))
        throw HostError ("no VST3 module at " + file.string() + " (is " + path + " a built .vst3 bundle?)");

    std::string error;
    library = platform::openLibrary (file, error);

    if (library == nullptr)
        throw HostError ("cannot load " + file.string() + ": " + error);

    using FactoryFunction = sb::IPluginFactory*(PLUGIN_API*)();
    auto* getFactory = reinterpret_cast<FactoryFunction> (platform::findSymbol (library, "GetPluginFactory"));

    // The factory function is looked up first, so a library without it is closed again without
    // being entered. It is called only after the entry function has succeeded.
    if (getFactory == nullptr || !platform::enterModule (library))
    {
        platform::closeLibrary (library);
        throw HostError (file.string() + " is not a VST3 module: " + platform::moduleEntryName +
                         " or GetPluginFactory is missing or failed");
    }

    // The factory arrives with a reference that belongs to the host, so it is taken over and not
    // counted again.
    factory = ComPtr<sb::IPluginFactory> (getFactory(), false);

    if (factory == nullptr)
        throw HostError (file.string() + " returned no plug-in factory");
}

Module::~Module()
{
    // Releasing the factory runs code of the module, so it must come before the module's exit
    // function.
    factory = {};
    platform::exitModule (library);

    // The module stays loaded: its framework keeps threads and statics alive until exit.
}

sb::PFactoryInfo Module::factoryInfo() const
{
    sb::PFactoryInfo info{};
    check (factory->getFactoryInfo (&info), "getFactoryInfo");
    return info;
}

int Module::classCount() const
{
    return factory->countClasses();
}

sb::PClassInfo Module::classInfo (int index) const
{
    sb::PClassInfo info{};
    check (factory->getClassInfo (index, &info), "getClassInfo");
    return info;
}

sb::PClassInfo2 Module::classInfo2 (int index) const
{
    // The second factory interface is an extension that a factory may lack, so it has to be asked
    // for.
    auto factory2 = queryFrom<sb::IPluginFactory2> (factory.get());
    if (factory2 == nullptr)
        throw HostError ("the factory offers no IPluginFactory2");

    sb::PClassInfo2 info{};
    check (factory2->getClassInfo2 (index, &info), "getClassInfo2");
    return info;
}

sb::PClassInfoW Module::classInfoUnicode (int index) const
{
    auto factory3 = queryFrom<sb::IPluginFactory3> (factory.get());
    if (factory3 == nullptr)
        throw HostError ("the factory offers no IPluginFactory3");

    sb::PClassInfoW info{};
    check (factory3->getClassInfoUnicode (index, &info), "getClassInfoUnicode");
    return info;
}

// Goes through the classes in the factory's order and answers the first whose category matches
// exactly. It reads them with classInfo2, so it needs a factory with IPluginFactory2.
sb::PClassInfo2 Module::findClass (const char* category) const
{
    for (int i = 0; i < classCount(); ++i)
    {
        const auto info = classInfo2 (i);
        if (std::strcmp (info.category, category) == 0)
            return info;
    }

    throw HostError (bundlePath + " has no class of the category " + category);
}

//==============================================================================
Instance::Instance (const Module& module)
    : hostContext (new HostContext(), false), componentHandler (new ComponentHandler(), false)
{
    // Kept for presets too: savePreset writes this ID and loadPreset compares a file's ID with it.
    componentClass = sb::FUID::fromTUID (module.findClass (kVstAudioEffectClass).cid);
    componentPtr = module.create<vst::IComponent> (componentClass.toTUID());

    if (componentPtr == nullptr)
        throw HostError ("the factory created no component");

    initialise (*componentPtr);
    processorPtr = queryFrom<vst::IAudioProcessor> (componentPtr.get());

    if (processorPtr == nullptr)
        throw HostError ("the component is no audio processor");

    sb::TUID controllerId{};
    // The component names the class of its controller. One that names none is refused, so this
    // host takes only plug-ins whose controller the factory can create as a class.
    check (componentPtr->getControllerClassId (controllerId), "getControllerClassId");
    controllerPtr = module.create<vst::IEditController> (controllerId);

    if (controllerPtr == nullptr)
        throw HostError ("the factory created no edit controller");

    initialise (*controllerPtr);
    // The handler is in place before the parts are connected and synchronised, so callbacks made
    // during those steps are recorded.
    check (controllerPtr->setComponentHandler (componentHandler.get()), "setComponentHandler");
    connect();
    // Gives the controller the component's starting state, so that both begin with the same
    // values.
    setComponentState (getState());
}

Instance::~Instance()
{
    // Takes things down in the reverse order of the set-up: processing ends, the links are cut,
    // and only then do the controller and the component terminate, so neither is still linked to a
    // terminated partner.
    stop();

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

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

    // The link is made in both directions, since each side knows only the partner it was given.
    check (componentConnection->connect (controllerConnection), "connecting the component");
    check (controllerConnection->connect (componentConnection), "connecting the controller");
}

std::vector<vst::ParameterInfo> Instance::parameters() const
{
    std::vector<vst::ParameterInfo> result ((size_t)controllerPtr->getParameterCount());

    // One refused entry fails the whole call, so a caller never gets a partly filled list.
    for (size_t i = 0; i < result.size(); ++i)
        check (controllerPtr->getParameterInfo ((sb::int32)i, result[i]), "getParameterInfo");

    return result;
}

// The title must match exactly, letter case included, and the first match wins. Each call asks the
// controller for the whole list again.
vst::ParameterInfo Instance::parameter (const std::string& title) const
{
    for (const auto& info : parameters())
        if (toUtf8 (info.title) == title)
            return info;

    throw HostError ("the plug-in has no parameter titled " + title);
}

// The controller formats the normalised value, from 0 to 1, so the text is the plug-in's own.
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
    // VST3 lets the layout and the set-up change only while the component is inactive, so a
    // running one is stopped first.
    stop();

    // Any count other than 1 asks for stereo.
    const auto arrangement = channels == 1 ? vst::SpeakerArr::kMono : vst::SpeakerArr::kStereo;
    if (!setLayout (arrangement, arrangement))
        throw HostError ("the plug-in refused a " + std::to_string (channels) + "-channel layout");

    // The order from here is the one VST3 lays down: set-up, buses, active, processing. The
    // plug-in may size its buffers for maxBlockSize, so no later block may be longer.
    vst::ProcessSetup setup{ vst::kRealtime, vst::kSample32, maxBlockSize, sampleRate };
    check (processorPtr->setupProcessing (setup), "setupProcessing");
    componentPtr->activateBus (vst::kAudio, vst::kInput, 0, true);
    componentPtr->activateBus (vst::kAudio, vst::kOutput, 0, true);
    check (componentPtr->setActive (true), "setActive");
    // The answer is not checked: the SDK's own base class answers kNotImplemented here, which is
    // no refusal.
    processorPtr->setProcessing (true);
    processing = true;
}

void Instance::stop()
{
    // Lets start() and the destructor call this whether or not audio is running.
    if (!processing)
        return;

    processorPtr->setProcessing (false);
    componentPtr->setActive (false);
    processing = false;
}

void Instance::process (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples,
                        const std::vector<ParameterChange>& changes)
{
    // Queued changes come before those passed in, so for one parameter the passed ones are the
    // later points. The queue is emptied even if the block then fails; clear() is there because a
    // moved-from vector has no promised content.
    auto allChanges = std::move (pending);
    pending.clear();
    allChanges.insert (allChanges.end(), changes.begin(), changes.end());
    ParameterChanges parameterChanges (allChanges);

    vst::AudioBusBuffers input{};
    input.numChannels = (sb::int32)inputs.size();
    // The SDK's buffer pointers are not const, so input needs the cast as well; the plug-in is
    // expected only to read there.
    input.channelBuffers32 = const_cast<float**> (inputs.data());

    vst::AudioBusBuffers output{};
    output.numChannels = (sb::int32)outputs.size();
    output.channelBuffers32 = const_cast<float**> (outputs.data());

    // Output changes, events and the process context stay null, so no tempo or transport reaches
    // the plug-in and it must do without them.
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
    const auto total = channels.empty() ? 0 : (int)channels.front().size();
    auto firstChanges = changes;
    // Copies of the input, one block long and reused, let the plug-in write over the original
    // samples without losing what it still has to read.
    std::vector<std::vector<float>> dry (channels.size(), std::vector<float> ((size_t)blockSize));

    // An empty signal still makes one pass with zero samples, which delivers the parameter
    // changes.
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
        // The changes go with the first block only, so their sample offsets count from the start
        // of the signal and must fall within that block.
        firstChanges.clear();

        if (total == 0)
            break;
    }
}

void Instance::queueChange (vst::ParamID id, double normalised)
{
    // The controller has the new value at once; the component hears of it with the next process().
    controllerPtr->setParamNormalized (id, normalised);
    pending.push_back ({ id, normalised });
}

Bytes Instance::getState() const
{
    ComPtr<sb::MemoryStream> stream (new sb::MemoryStream(), false);
    check (componentPtr->getState (stream.get()), "getState");

    const auto* data = reinterpret_cast<const std::uint8_t*> (stream->getData());
    // The stream's position after writing is taken as the length of the state. The bytes are
    // copied out because the stream goes away on return.
    sb::int64 size = 0;
    stream->tell (&size);
    return Bytes (data, data + size);
}

bool Instance::setState (const Bytes& state)
{
    // MemoryStream takes a writable pointer, hence the cast; it works directly on the caller's
    // bytes and does not own them.
    sb::MemoryStream stream (const_cast<std::uint8_t*> (state.data()), (sb::TSize)state.size());

    // When the component refuses the state, the controller is not given it either.
    if (componentPtr->setState (&stream) != sb::kResultTrue)
        return false;

    setComponentState (state);
    return true;
}

// Hands the component's state to the controller and notes how it answered; a refusal is stored,
// not thrown. The result refers to a member that the next call overwrites.
const ControllerSync& Instance::setComponentState (const Bytes& state)
{
    sb::MemoryStream stream (const_cast<std::uint8_t*> (state.data()), (sb::TSize)state.size());
    const auto callsBefore = componentHandler->calls().size();
    controllerSync.answer = controllerPtr->setComponentState (&stream);

    const auto calls = componentHandler->calls();
    // Keeps what was recorded since the count was taken: with 3 calls before and 5 after, the last
    // two. A call from another thread in that time is included.
    controllerSync.callbacksDuringTheCall.assign (calls.begin() + (std::ptrdiff_t)callsBefore, calls.end());
    return controllerSync;
}

std::vector<HostCallback> Instance::hostCallbacks() const
{
    return componentHandler->calls();
}

Bytes Instance::savePreset (const std::string& name) const
{
    ComPtr<sb::MemoryStream> stream (new sb::MemoryStream(), false);
    const auto meta = presetMetaInfo (name);

    // The SDK writes the class ID, the states of both parts and the meta information; the name
    // goes only into the last of these.
    if (!vst::PresetFile::savePreset (stream.get(), componentClass, componentPtr.get(), controllerPtr.get(),
                                      meta.c_str(), (sb::int32)meta.size()))
        throw HostError ("the SDK's preset writer failed for \"" + name + "\"");

    sb::int64 size = 0;
    stream->tell (&size);
    const auto* data = reinterpret_cast<const std::uint8_t*> (stream->getData());
    return Bytes (data, data + size);
}

void Instance::loadPreset (const Bytes& file)
{
    // The stream wants writable memory, so it gets a copy that lives until the function ends.
    auto readable = file;
    ComPtr<sb::MemoryStream> stream (new sb::MemoryStream (readable.data(), (sb::TSize)readable.size()), false);
    vst::PresetFile preset (stream.get());

    if (!preset.readChunkList())
        throw HostError ("not a VST3 preset: its header or its list of chunks cannot be read");

    if (preset.getClassID() != componentClass)
        throw HostError ("the preset is for another plug-in: its class ID is " + classIdText (preset.getClassID()) +
                         ", this plug-in's is " + classIdText (componentClass));

    if (!preset.contains (vst::kComponentState))
        throw HostError ("the preset holds no component state");

    // Both chunks are taken out before the plug-in is touched, so a chunk outside the file throws
    // while the state is still unchanged.
    const auto componentState = chunkOf (preset, vst::kComponentState, file);
    const auto controllerState = chunkOf (preset, vst::kControllerState, file);
    const auto before = getState();

    if (!setState (componentState))
    {
        // A refused state may have been applied in part, so the earlier one is handed back.
        setState (before);
        throw HostError ("the plug-in refused the preset's component state");
    }

    // The controller's own state is optional in a preset. It must come after setState, which also
    // writes to the controller and could otherwise undo it.
    if (!controllerState.empty())
    {
        sb::MemoryStream controllerStream (const_cast<std::uint8_t*> (controllerState.data()),
                                           (sb::TSize)controllerState.size());
        controllerPtr->setState (&controllerStream);
    }
}

// Each byte is added to 31 times the hash so far, wrapping at 32 bits: "ab" gives 31 * 97 + 98 =
// 3105. An empty ID gives 0.
vst::ParamID parameterIdOf (const std::string& stringId)
{
    std::uint32_t hash = 0;
    for (const auto c : stringId)
        hash = 31u * hash + (std::uint8_t)c;
    // Clears the top bit, since VST3 leaves plug-ins only the lower half of the ID range.
    return hash & 0x7fffffffu;
}

std::string defaultBundlePath()
{
    return MORVELT_DEFAULT_BUNDLE;
}

} // namespace morvelt::host
