// The editor's preset menu in a host's real window, used with the mouse: a right-click on the
// editor's background opens it, and a factory preset picked from it reaches the host as the
// host's own controls would set it.

#include "EditorWindow.h"
#include "FactoryPresets.h"
#include "Platform.h"
#include "ScreenMenu.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

namespace
{
using namespace morvelt;

// A point of the editor's background, away from every control, and a preset that sets every
// parameter away from its default.
const juce::Point<int> editorBackground{ 8, 150 };
constexpr size_t pickedPreset = 11; // "Telephone"

// What the host hears of the plug-in: each gesture's start and end.
struct Gestures final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }

    std::atomic<int> begun{ 0 }, ended{ 0 };
};

void keepPicture (juce::Rectangle<int> area, const char* fileName)
{
    const auto* folder = std::getenv ("MORVELT_SCREENSHOT_DIR");
    if (folder == nullptr)
        return;
    juce::FileOutputStream stream (juce::File (folder).getChildFile (fileName));
    stream.setPosition (0);
    stream.truncate();
    juce::PNGImageFormat().writeImageToStream (host::platform::grabScreenArea (area), stream);
}
} // namespace

TEST (PresetMenuWindow, AFactoryPresetPickedWithTheMouseReachesTheHost)
{
    const auto instance = host::loadThroughTheFramework (host::defaultBundlePath());
    Gestures gestures;
    instance->addListener (&gestures);
    const auto& preset = presets::factoryPresets[pickedPreset];
    {
        const host::EditorWindow window (*instance);
        test::ScreenMenuUser user ([] { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); });
        user.waitFor ([] { return false; }, 1000);

        const auto menu = user.openMenuAt (window.viewOnScreen().getPosition() + editorBackground);
        ASSERT_FALSE (menu.isEmpty()) << "no menu opened on a right-click on the editor";
        const auto factoryPresets = user.openSubmenu (menu, 0);
        ASSERT_FALSE (factoryPresets.isEmpty()) << "\"Factory presets\" opened no submenu beside the menu at "
                                                << menu.toString() << "; open: " << test::describeOpenMenus();
        EXPECT_EQ (factoryPresets.getHeight(),
                   (int)std::size (presets::factoryPresets) * test::ScreenMenuUser::describedEntryHeight + 4);
        keepPicture (window.viewOnScreen().getUnion (menu).getUnion (factoryPresets).expanded (1), "preset-menu.png");

        user.pick (factoryPresets, (int)pickedPreset, test::ScreenMenuUser::describedEntryHeight);
        EXPECT_TRUE (user.waitFor ([&] { return gestures.ended == 11; })) << gestures.ended << " gestures ended";
    }
    instance->removeListener (&gestures);

    EXPECT_EQ (gestures.begun, 11);
    // The host's own parameters, which it lists in the plug-in's order, hold what its controls give
    // for the preset's values.
    const auto settings = presets::settingsOf (preset);
    const auto parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), (int)settings.size());
    for (size_t i = 0; i < settings.size(); ++i)
    {
        const auto& [id, text] = settings[i];
        auto* parameter = parameters[(int)i];
        EXPECT_EQ (parameter->getValue(), parameter->getValueForText (text)) << id << " " << text;
    }
}
