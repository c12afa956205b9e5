/*
 * Adapts a VST3 instance to the host's format-neutral Plugin interface. The constructor reads the
 * instance's parameters once, sets the bypass parameter aside and describes the others as texts
 * and ranges. Later calls find a description by key, turn its hostId back into the VST3 ID and
 * work with normalized values, while text conversion, processing and state are left to the
 * instance. Value changes and bypass go through the instance's queue.
 */
#include "PluginAdapters.h"
#include "Vst3Host.h"

namespace morvelt::host
{
namespace
{
class Vst3Plugin final : public Plugin
{
public:
    explicit Vst3Plugin (const std::string& bundlePath) : instance (loadedBundle<Module> (bundlePath))
    {
        for (const auto& info : instance.parameters())
        {
            if ((info.flags & vst::ParameterInfo::kIsBypass) != 0)
            {
                // Bypass is kept out of the descriptions, so it is reached through setBypass and
                // not as an ordinary parameter.
                bypassId = info.id;
                continue;
            }

            descriptions.push_back (describe (info));
        }
    }

    Format format() const override { return Format::vst3; }
    const std::vector<ParameterDescription>& parameters() const override { return descriptions; }

    std::string currentText (const std::string& key) override
    {
        const auto id = idOf (find (key));
        // The value comes from the controller, normalized from 0 to 1, and the plug-in itself
        // turns it into text.
        return instance.valueText (id, instance.controller().getParamNormalized (id));
    }

    void setBypass (bool bypass) override { instance.queueChange (bypassId, bypass ? 1.0 : 0.0); }

    void start (double sampleRate, int maxBlockSize, int channels) override
    {
        instance.start (sampleRate, maxBlockSize, channels);
    }

    void process (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples) override
    {
        instance.process (inputs, outputs, numSamples);
    }

    Bytes getState() override { return instance.getState(); }
    bool setState (const Bytes& state) override { return instance.setState (state); }

protected:
    bool isNamed (const ParameterDescription& parameter, const std::string& stringId) const override
    {
        // Both sides are decimal texts from std::to_string, so comparing them as strings is the
        // same as comparing the IDs.
        return parameter.hostId == std::to_string (parameterIdOf (stringId));
    }

    void setValue (const ParameterDescription& parameter, const std::string& text) override
    {
        const auto id = idOf (parameter);
        instance.queueChange (id, instance.valueFromText (id, text));
    }

private:
    static vst::ParamID idOf (const ParameterDescription& parameter)
    {
        // Reverses the std::to_string in describe; a hostId that is not a decimal number makes
        // std::stoul throw.
        return (vst::ParamID)std::stoul (parameter.hostId);
    }

    ParameterDescription describe (const vst::ParameterInfo& info) const
    {
        ParameterDescription parameter;
        parameter.hostId = std::to_string (info.id);
        parameter.title = toUtf8 (info.title);
        parameter.minimumText = instance.valueText (info.id, 0.0);
        parameter.maximumText = instance.valueText (info.id, 1.0);
        parameter.defaultText = instance.valueText (info.id, info.defaultNormalizedValue);

        // A stepCount of 0 means a continuous parameter and leaves choices empty. Otherwise there
        // is one more choice than there are steps: a stepCount of 2 asks for the texts at 0.0, 0.5
        // and 1.0. The cast keeps the division out of integer arithmetic.
        for (int step = 0; info.stepCount > 0 && step <= info.stepCount; ++step)
            parameter.choices.push_back (instance.valueText (info.id, (double)step / info.stepCount));

        // With choices the range is the index range, 0 to 2 for a stepCount of 2. Without them it
        // is read from the texts: std::stod takes the leading number and ignores a unit after it,
        // so "20 Hz" gives 20, but a text that starts with no number makes it throw.
        parameter.minimum = parameter.choices.empty() ? std::stod (parameter.minimumText) : 0.0;
        parameter.maximum = parameter.choices.empty() ? std::stod (parameter.maximumText) : (double)info.stepCount;
        return parameter;
    }

    Instance instance;
    std::vector<ParameterDescription> descriptions;
    vst::ParamID bypassId = 0;
};

} // namespace

std::unique_ptr<Plugin> makeVst3Plugin (const std::string& bundlePath)
{
    return std::make_unique<Vst3Plugin> (bundlePath);
}

std::string builtVst3Bundle()
{
    return defaultBundlePath();
}
} // namespace morvelt::host
