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

    // What the plug-in holds once it took the ports' values, snapped and clamped as it keeps them.
    std::string currentText (const std::string& key) override
    {
        const auto& parameter = find (key);
        instance->runEmptyBlock();
        const auto held = instance->heldValues();
        const auto it = held.find (parameter.hostId);

        if (it == held.end())
            throw HostError ("the plug-in's state holds no value of " + parameter.title);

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

        // The old instance takes the ports' last values first, so that its state holds them too.
        instance->runEmptyBlock();
        const auto saved = instance->saveState();
        const auto values = instance->portValues();
        instantiate (sampleRate, maxBlockSize);

        for (const auto& [symbol, value] : values)
            instance->setValue (symbol, value);

        instance->restoreState (saved);
    }

    void process (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples) override
    {
        instance->run (inputs, outputs, numSamples);
    }

    Bytes getState() override
    {
        for (const auto& property : instance->saveState())
            if (property.key == stateKey)
                return property.value;

        throw HostError ("the plug-in saved no " + stateKey);
    }

    // A host that restores only the plug-in's state learns the values from the plug-in, so that
    // its ports do not hold others.
    bool setState (const Bytes& state) override
    {
        if (instance->restoreState ({ { stateKey, stateType, state } }) != LV2_STATE_SUCCESS)
            return false;

        instance->takeHeldValues();
        return true;
    }

protected:
    bool isNamed (const ParameterDescription& parameter, const std::string& stringId) const override
    {
        return parameter.hostId == stringId;
    }

    void setValue (const ParameterDescription& parameter, const std::string& text) override
    {
        instance->setValue (parameter.hostId, lv2ValueOf (bundle.parameter (parameter.hostId), text));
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

    static ParameterDescription describe (const Lv2Parameter& declared)
    {
        ParameterDescription parameter;
        parameter.hostId = declared.symbol;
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

    const Lv2Bundle& bundle;
    std::vector<ParameterDescription> descriptions;
    std::unique_ptr<Lv2Instance> instance;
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
