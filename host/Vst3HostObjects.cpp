/*
 * Sorts a block's parameter changes into one queue per parameter, in the form a plug-in reads
 * while it processes, and answers the plug-in's calls on the host. The ParameterChanges
 * constructor sends each change through addParameterData, which finds or makes the queue for its
 * ID, and the queue then appends the point. The queues belong to their ParameterChanges and ignore
 * reference counts, so they must not be used once it is gone. The component handler's log is
 * guarded by a mutex.
 */
#include "Vst3HostObjects.h"

namespace morvelt::host
{
// One parameter's points within a block.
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

    sb::tresult PLUGIN_API addPoint (sb::int32 offset, vst::ParamValue value, sb::int32& index) override
    {
        // The new point goes last whatever its offset, so its index is the old count.
        index = (sb::int32)points.size();
        points.emplace_back (offset, value);
        return sb::kResultOk;
    }

    sb::tresult PLUGIN_API queryInterface (const sb::TUID, void** obj) override
    {
        *obj = nullptr;
        return sb::kNoInterface;
    }

    sb::uint32 PLUGIN_API addRef() override { return 1; }
    sb::uint32 PLUGIN_API release() override { return 1; }

private:
    vst::ParamID id;
    std::vector<std::pair<sb::int32, vst::ParamValue>> points;
};

//==============================================================================
ParameterChanges::ParameterChanges (const std::vector<ParameterChange>& changes)
{
    for (const auto& change : changes)
    {
        sb::int32 index = 0;
        // Changes to IDs 7, 9 and 7 make two queues, the first with two points. The index receives
        // the queue's number and then the point's; neither is needed here.
        addParameterData (change.id, index)->addPoint (change.sampleOffset, change.normalised, index);
    }
}

// Defined here, where ValueQueue is complete: unique_ptr needs the full type to delete it.
ParameterChanges::~ParameterChanges() = default;

sb::int32 PLUGIN_API ParameterChanges::getParameterCount()
{
    return (sb::int32)queues.size();
}

vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (sb::int32 index)
{
    return index >= 0 && (size_t)index < queues.size() ? queues[(size_t)index].get() : nullptr;
}

vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const vst::ParamID& id, sb::int32& index)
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
    // Each queue has its own allocation, so pointers handed out earlier stay valid when the vector
    // grows.
    queues.push_back (std::make_unique<ValueQueue> (id));
    return queues.back().get();
}

sb::tresult PLUGIN_API ParameterChanges::queryInterface (const sb::TUID, void** obj)
{
    *obj = nullptr;
    return sb::kNoInterface;
}

//==============================================================================
sb::tresult PLUGIN_API HostContext::getName (vst::String128 name)
{
    sb::UString (name, 128).fromAscii ("Morvelt test host");
    return sb::kResultOk;
}

sb::tresult PLUGIN_API HostContext::createInstance (sb::TUID, sb::TUID, void** obj)
{
    *obj = nullptr;
    return sb::kResultFalse;
}

//==============================================================================
std::vector<HostCallback> ComponentHandler::calls() const
{
    // The copy is made under the lock, so the caller can walk it while further calls are recorded.
    const std::lock_guard lock (mutex);
    return recorded;
}

sb::tresult ComponentHandler::record (HostCallback::Kind kind, std::uint32_t argument)
{
    const std::lock_guard lock (mutex);
    recorded.push_back ({ kind, argument });
    return sb::kResultOk;
}
} // namespace morvelt::host
