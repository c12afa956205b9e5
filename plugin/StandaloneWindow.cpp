/*
 * Opens the standalone window's menu with the editor's preset submenus set between the framework's
 * own entries. Those entries report their number to the framework's handler, while preset entries
 * carry their own actions.
 */
#include "StandaloneWindow.h"

#include "PluginEditor.h"

namespace
{
// The framework's own entries, under the numbers its handler takes.
enum FrameworkEntry
{
    audioSettings = 1,
    saveState = 2,
    loadState = 3,
    resetState = 4
};
} // namespace

void VantrelStandaloneWindow::buttonClicked (juce::Button*)
{
    juce::PopupMenu menu;
    menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();

    // With no editor open the cast gives null, and the preset submenus are left out.
    if (auto* editor = dynamic_cast<VantrelAudioProcessorEditor*> (getAudioProcessor()->getActiveEditor()))
    {
        auto& presets = editor->getPresetMenu();
        menu.addSubMenu ("Factory presets", presets.factoryPresetsMenu());
        menu.addSubMenu ("User presets", presets.userPresetsMenu());
        menu.addSeparator();
    }

    menu.addItem (saveState, TRANS ("Save current state..."));
    menu.addItem (loadState, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetState, TRANS ("Reset to default state"));

    // The framework's callback takes the base window, so the cast makes the template's types
    // agree.
    menu.showMenuAsync ({}, juce::ModalCallbackFunction::forComponent (menuCallback,
                                                                        static_cast<StandaloneFilterWindow*> (this)));
}
