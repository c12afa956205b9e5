#include "EditorWindow.h"
#include "Platform.h"
#include "Vst3Host.h"

namespace morvelt::host
{
std::unique_ptr<juce::AudioPluginInstance> loadThroughTheFramework (const std::string& bundlePath)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, platform::frameworkPluginPathOf (bundlePath));

    if (descriptions.isEmpty())
        throw HostError ("the framework's VST3 host found no plug-in in " + bundlePath);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], 48000.0, 512, error);

    if (instance == nullptr)
        throw HostError ("the framework's VST3 host could not create the plug-in: " + error.toStdString());

    return instance;
}

EditorWindow::EditorWindow (juce::AudioPluginInstance& instance) : editor (instance.createEditorIfNeeded())
{
    if (editor == nullptr)
        throw HostError ("the plug-in offers no editor view");

    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    window.toFront (false);
}

EditorWindow::~EditorWindow()
{
    window.clearContentComponent();
}

juce::Image captureEditorWindow (const std::string& bundlePath, int settleMilliseconds)
{
    const auto instance = loadThroughTheFramework (bundlePath);
    auto image = [&]
    {
        const EditorWindow window (*instance);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMilliseconds);
        return platform::grabScreenArea (window.viewOnScreen());
    }();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    return image;
}
} // namespace morvelt::host
