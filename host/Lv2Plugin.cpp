#include "Lv2Host.h"
#include "PluginAdapters.h"

#include <sstream>

namespace morvelt::host
{
namespace
{
class Lv2Plugin final : public Plugin
{
public:
    explicit Lv2Plugin (const std::string& bundlePath) : bundle (loadedBundle<Lv2Bundle> (bundlePath))
    {
        for (const auto& parameter : bundle.parameters())
            descriptions.push_back (describe (parameter));

        instantiate (defaultSampleRate, defaultBlockSize);
        const auto saved = instance->saveState();
        if (saved.size() != 1)
            throw HostError ("the plug-in stores its state in " + std::to_string (saved.size()) +
                             " properties, not one");
        stateKey = saved.front().key;
        stateType = saved.front().type;
    }

    Format format() const override { return Format::lv2; }
    const std::vector<ParameterDescription>& parameters() const override { return descriptions; }

    std::string currentText (const std::string& key) override
    {
        const auto& parameter = find (key);
        sendPending();
        const auto values = instance->askForValues();
        const auto it = values.find (parameter.hostId);

        if (it == values.end())
            throw HostError ("the plug-in did not say the value of " + parameter.title);

        return textOf (bundle.parameter (parameter.hostId), it->second);
    }

    void setBypass (bool bypass) override
    {
        enabled = !bypass;
        instance->setEnabled (enabled);
    }

    // The plug-in learns the rate and the largest block when it is instantiated: a host that
    // changes either makes a new instance and hands it the state of the old one.
    void start (double sampleRate, int maxBlockSize, int) override
    {
        if (sampleRate == rate && maxBlockSize == instance->maxBlockSize())
            return;

        const auto saved = instance->saveState();
        instantiate (sampleRate, maxBlockSize);
        instance->restoreState (saved);
    }

    void process (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples) override
    {
        sendPending();
        instance->run (inputs, outputs, numSamples);
    }

    Bytes getState() override
    {
        for (const auto& property : instance->saveState())
            if (property.key == stateKey)
                return property.value;

        throw HostError ("the plug-in saved no " + stateKey);
    }

    bool setState (const Bytes& state) override
    {
        return instance->restoreState ({ { stateKey, stateType, state } }) == LV2_STATE_SUCCESS;
    }

protected:
    bool isNamed (const ParameterDescription& parameter, const std::string& stringId) const override
    {
        return juce::String (parameter.hostId).fromLastOccurrenceOf (":", false, false).toStdString() == stringId;
    }

    void setValue (const ParameterDescription& parameter, const std::string& text) override
    {
        pending.emplace_back (parameter.hostId, valueOf (bundle.parameter (parameter.hostId), text));
    }

private:
    static constexpr double defaultSampleRate = 48000.0;
    static constexpr int defaultBlockSize = 4096;

    static std::string numberText (float value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }

    // A host shows a choice by the name of its scale point and any other value as a number.
    static std::string textOf (const Lv2Parameter& parameter, float value)
    {
        for (const auto& [label, pointValue] : parameter.scalePoints)
            if (pointValue == value)
                return label;

        return numberText (value);
    }

    // A choice's value is that of its scale point; any other text is a number in the
    // parameter's own units.
    static float valueOf (const Lv2Parameter& parameter, const std::string& text)
    {
        for (const auto& [label, pointValue] : parameter.scalePoints)
            if (label == text)
                return pointValue;

        return (float)std::strtod (text.c_str(), nullptr);
    }

    static ParameterDescription describe (const Lv2Parameter& declared)
    {
        ParameterDescription parameter;
        parameter.hostId = declared.uri;
        parameter.title = declared.label;
        parameter.minimum = declared.minimum;
        parameter.maximum = declared.maximum;
        parameter.minimumText = textOf (declared, declared.minimum);
        parameter.maximumText = textOf (declared, declared.maximum);
        parameter.defaultText = textOf (declared, declared.defaultValue);

        for (const auto& point : declared.scalePoints)
            parameter.choices.push_back (point.first);

        if (!parameter.choices.empty())
        {
            parameter.minimum = 0.0;
            parameter.maximum = (double)parameter.choices.size() - 1.0;
        }

        return parameter;
    }

    void instantiate (double sampleRate, int maxBlockSize)
    {
        instance.reset();
        instance = std::make_unique<Lv2Instance> (bundle, sampleRate, maxBlockSize);
        instance->setEnabled (enabled);
        rate = sampleRate;
    }

    void sendPending()
    {
        for (const auto& [uri, value] : pending)
            instance->queueValue (uri, value);
        pending.clear();
    }

    const Lv2Bundle& bundle;
    std::vector<ParameterDescription> descriptions;
    std::unique_ptr<Lv2Instance> instance;
    std::vector<std::pair<std::string, float>> pending;
    std::string stateKey, stateType;
    double rate = 0.0;
    bool enabled = true;
};
} // namespace

std::unique_ptr<Plugin> makeLv2Plugin (const std::string& bundlePath)
{
    return std::make_unique<Lv2Plugin> (bundlePath);
}

std::string builtLv2Bundle()
{
    return defaultLv2BundlePath();
}

bool buildsLv2()
{
    return true;
}
} // namespace morvelt::host
