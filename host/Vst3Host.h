#pragma once

// A small VST3 host: it loads a .vst3 bundle as a DAW does and shows what a DAW sees.
// Tests and command-line tools use it to reach the plug-in only through its VST3 surface.

#include "HostError.h"

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <pluginterfaces/base/smartpointer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvelt::host
{
namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

template <typename Interface>
using ComPtr = Steinberg::IPtr<Interface>;

using Bytes = std::vector<std::uint8_t>;

std::string toUtf8 (const vst::TChar* text);

// A loaded bundle: its module entry has run and its factory is at hand.
class Module
{
public:
    explicit Module (const std::string& bundlePath);
    ~Module();

    sb::PFactoryInfo factoryInfo() const;
    int classCount() const;
    sb::PClassInfo classInfo (int index) const;
    sb::PClassInfo2 classInfo2 (int index) const;
    sb::PClassInfoW classInfoUnicode (int index) const;

    // The first class of the given category ("Audio Module Class", ...).
    sb::PClassInfo2 findClass (const char* category) const;

    template <typename Interface>
    ComPtr<Interface> create (const sb::TUID classId) const
    {
        Interface* object = nullptr;
        if (factory->createInstance (classId, Interface::iid, reinterpret_cast<void**> (&object)) != sb::kResultOk)
            return {};
        return ComPtr<Interface> (object, false);
    }

    const std::string& path() const { return bundlePath; }

private:
    std::string bundlePath;
    void* library = nullptr;
    ComPtr<sb::IPluginFactory> factory;

    JUCE_DECLARE_NON_COPYABLE (Module)
};

// One parameter change that reaches the processor at the start of the next block.
struct ParameterChange
{
    vst::ParamID id;
    double normalised;
    sb::int32 sampleOffset = 0;
};

// A call the plug-in made on the host's component handler.
struct HostCallback
{
    enum class Kind
    {
        beginEdit,
        performEdit,
        endEdit,
        restartComponent
    };

    Kind kind;
    std::uint32_t argument; // the parameter ID, or restartComponent's flags
};

// The host's side of IComponentHandler: it takes every call and keeps it, in order.
class ComponentHandler;

// What happened when the host last handed the component's state to the controller: the
// controller's answer, and the calls it made on the host before that answer came back.
struct ControllerSync
{
    sb::tresult answer = sb::kNotInitialized;
    std::vector<HostCallback> callbacksDuringTheCall;
};

// A component and an edit controller of one plug-in, initialised and connected.
class Instance
{
public:
    explicit Instance (const Module&);
    ~Instance();

    vst::IComponent& component() const { return *componentPtr; }
    vst::IAudioProcessor& processor() const { return *processorPtr; }
    vst::IEditController& controller() const { return *controllerPtr; }

    std::vector<vst::ParameterInfo> parameters() const;
    vst::ParameterInfo parameter (const std::string& title) const;
    std::string valueText (vst::ParamID, double normalised) const;
    double valueFromText (vst::ParamID, const std::string& text) const;

    // Proposes one input and one output bus layout; answers the plug-in's verdict.
    bool setLayout (vst::SpeakerArrangement input, vst::SpeakerArrangement output);

    // setupProcessing, bus activation, setActive and setProcessing, as a DAW starts a track.
    void start (double sampleRate, int maxBlockSize, int channels);
    void stop();

    // Processes one block from the input channels into the output channels. Both lists
    // may hold more or fewer channels than the negotiated layout, as a faulty host's would.
    void process (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples,
                  const std::vector<ParameterChange>& changes = {});

    // Processes a whole signal in blocks of the given size, in place; the changes go with
    // the first block.
    void processInBlocks (std::vector<std::vector<float>>& channels, int blockSize,
                          const std::vector<ParameterChange>& changes = {});

    // Sends a change with the next block and tells the controller, as a DAW does.
    void queueChange (vst::ParamID, double normalised);

    Bytes getState() const;

    // As a host restores a state: the component's setState, then, if it took it, the controller's
    // setComponentState with the same bytes.
    bool setState (const Bytes&);

    // The controller's setComponentState alone, as a host calls it once the component took a state.
    const ControllerSync& setComponentState (const Bytes&);
    const ControllerSync& lastControllerSync() const { return controllerSync; }

    // Every call the plug-in made on the host's component handler so far.
    std::vector<HostCallback> hostCallbacks() const;

    // A .vstpreset file of the current state, written with the SDK's preset-file writer: the
    // component's class ID, its state and the controller's, and the preset's name as meta
    // information.
    Bytes savePreset (const std::string& name) const;

    // Loads a .vstpreset file as a host does: read with the SDK's reader, the component state
    // goes to the component's setState and then to the controller's setComponentState, the
    // controller state to the controller. A file that is no preset of this plug-in, or whose
    // chunks lie outside it, changes nothing and throws a HostError that says what is wrong.
    void loadPreset (const Bytes& file);

private:
    void initialise (sb::IPluginBase&);
    void connect();

    ComPtr<vst::IHostApplication> hostContext;
    ComPtr<ComponentHandler> componentHandler;
    ControllerSync controllerSync;
    sb::FUID componentClass;
    ComPtr<vst::IComponent> componentPtr;
    ComPtr<vst::IAudioProcessor> processorPtr;
    ComPtr<vst::IEditController> controllerPtr;
    ComPtr<vst::IConnectionPoint> componentConnection, controllerConnection;
    std::vector<ParameterChange> pending;
    bool processing = false;

    JUCE_DECLARE_NON_COPYABLE (Instance)
};

// The host's ID of a parameter by the plug-in's string ID: the plug-in publishes each under a
// hash of it (31 × h + character, top bit cleared).
vst::ParamID parameterIdOf (const std::string& stringId);

// The bundle that the build produced beside the programs of this project.
std::string defaultBundlePath();

} // namespace morvelt::host
