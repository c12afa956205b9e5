#pragma once

// The objects a VST3 host hands a plug-in: the parameter changes that go with a block, the host
// context that initialises the component and the controller, and the component handler that
// takes the controller's calls.

#include "Vst3Host.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace morvelt::host
{
class ValueQueue;

// Host-side parameter queues: the plug-in only reads them during process(), so they live on the
// host's stack and count no references.
class ParameterChanges final : public vst::IParameterChanges
{
public:
    explicit ParameterChanges (const std::vector<ParameterChange>& changes);
    ~ParameterChanges();

    sb::int32 PLUGIN_API getParameterCount() override;
    vst::IParamValueQueue* PLUGIN_API getParameterData (sb::int32 index) override;
    vst::IParamValueQueue* PLUGIN_API addParameterData (const vst::ParamID& id, sb::int32& index) override;

    sb::tresult PLUGIN_API queryInterface (const sb::TUID, void** obj) override;
    sb::uint32 PLUGIN_API addRef() override { return 1; }
    sb::uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<std::unique_ptr<ValueQueue>> queues;
};

// A host-side object that offers one interface, counted by its references and deleted with the
// last one.
template <typename Interface>
class HostObject : public Interface
{
public:
    virtual ~HostObject() = default;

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
        const auto remaining = --refCount;
        if (remaining == 0)
            delete this;
        return (sb::uint32)remaining;
    }

private:
    std::atomic<int> refCount{ 1 };
};

// The component and controller are connected directly, so the host needs to create
// no messages for them.
class HostContext final : public HostObject<vst::IHostApplication>
{
public:
    sb::tresult PLUGIN_API getName (vst::String128 name) override;
    sb::tresult PLUGIN_API createInstance (sb::TUID, sb::TUID, void** obj) override;
};

// The host's side of IComponentHandler. The plug-in may call it from its own message thread too.
class ComponentHandler final : public HostObject<vst::IComponentHandler>
{
public:
    sb::tresult PLUGIN_API beginEdit (vst::ParamID id) override { return record (HostCallback::Kind::beginEdit, id); }

    sb::tresult PLUGIN_API performEdit (vst::ParamID id, vst::ParamValue) override
    {
        return record (HostCallback::Kind::performEdit, id);
    }

    sb::tresult PLUGIN_API endEdit (vst::ParamID id) override { return record (HostCallback::Kind::endEdit, id); }

    sb::tresult PLUGIN_API restartComponent (sb::int32 flags) override
    {
        return record (HostCallback::Kind::restartComponent, (std::uint32_t)flags);
    }

    std::vector<HostCallback> calls() const;

private:
    sb::tresult record (HostCallback::Kind kind, std::uint32_t argument);

    mutable std::mutex mutex;
    std::vector<HostCallback> recorded;
};
} // namespace morvelt::host
