#pragma once

#include "MenuLook.h"
#include "PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The menu that a right-click on the editor opens: the factory presets, the user's own, saving and
// loading preset files, their folder, the manual, and what Morvelt is. Every question it asks is an
// asynchronous dialog, so the host's message thread never waits on the user.
class VantrelPresetMenu final
{
public:
    VantrelPresetMenu (VantrelAudioProcessor&, juce::Component& editor,
                       juce::File userFolder = VantrelPresetLibrary::defaultUserFolder());
    ~VantrelPresetMenu();

    juce::PopupMenu create();
    juce::PopupMenu factoryPresetsMenu();
    juce::PopupMenu userPresetsMenu();
    void showAtMouse();

    void askToSave();
    void chooseFileToLoad();
    void load (const juce::File& presetFile);
    void showPresetFolder();
    void showManual();
    void showAbout();

    VantrelPresetLibrary& getLibrary() noexcept { return library; }
    // The question or message on screen, if any; its description holds the text it shows.
    juce::AlertWindow* getDialog() const noexcept { return dialog.get(); }

private:
    void askForName (const juce::String& name, const juce::String& problem);
    void saveUnderName (const juce::String& name);
    void askBeforeReplacing (const juce::String& name);
    void save (const juce::File& presetFile);
    void showMessage (const juce::String& title, const juce::String& message);
    void openDialog (std::unique_ptr<juce::AlertWindow>, std::function<void (juce::AlertWindow&, int)> onClose);
    std::unique_ptr<juce::AlertWindow> makeDialog (const juce::String& title, const juce::String& message,
                                                   juce::MessageBoxIconType) const;
    juce::PopupMenu withLook (juce::PopupMenu);

    VantrelPresetLibrary library;
    juce::Component& editor;
    VantrelMenuLook look;
    std::unique_ptr<juce::AlertWindow> dialog;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VantrelPresetMenu)
    JUCE_DECLARE_NON_COPYABLE (VantrelPresetMenu)
};
