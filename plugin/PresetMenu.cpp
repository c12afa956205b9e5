/*
 * Builds the preset menu and carries out what is chosen from it. Each call to create() makes the
 * submenus afresh from the library, so their ticks show the settings held at that moment. Saving
 * goes from a name question to a check of the name, then to a replace question if the file exists,
 * and last to the write; loading reads the whole file before anything is applied. Questions and
 * messages share the one dialog pointer through openDialog, and menu actions hold weak references,
 * because they run after the call that set them up has returned.
 */
#include "PresetMenu.h"

#include "Manual.h"

namespace
{
// Names the text field when askForName adds it and again when the answer is read back, so both
// must use the same string.
const juce::String nameField = "name";
// The numbers a closing dialog hands to onClose. JUCE also reports zero when a dialog is dismissed
// without a button, so that counts as cancelling.
enum DialogButton
{
    cancelButton = 0,
    confirmButton = 1
};
} // namespace

VantrelPresetMenu::VantrelPresetMenu (VantrelAudioProcessor& processor, juce::Component& editorToOwnIt,
                                      juce::File userFolder)
    : library (processor, std::move (userFolder)), editor (editorToOwnIt)
{
}

VantrelPresetMenu::~VantrelPresetMenu() = default;

// The menu only points to look, which this object owns. Submenus get it separately, as each is
// built by its own call.
juce::PopupMenu VantrelPresetMenu::withLook (juce::PopupMenu menu)
{
    menu.setLookAndFeel (&look);
    return menu;
}

juce::PopupMenu VantrelPresetMenu::factoryPresetsMenu()
{
    juce::PopupMenu menu;
    for (const auto& preset : morvelt::presets::factoryPresets)
    {
        const auto settings = library.factorySettings (preset);
        juce::PopupMenu::Item item (preset.name);
        item.setTicked (library.holds (settings));
        item.setCustomComponent (new VantrelDescribedMenuItem (preset.name, preset.description));
        // The action keeps its own copy of the settings that decided the tick, so choosing the
        // entry applies exactly what was compared. The menu object may be gone by then, hence the
        // weak reference.
        item.setAction (
            [menu = juce::WeakReference<VantrelPresetMenu> (this), settings]
            {
                if (menu != nullptr)
                    menu->library.apply (settings);
            });
        menu.addItem (std::move (item));
    }
    return withLook (std::move (menu));
}

juce::PopupMenu VantrelPresetMenu::userPresetsMenu()
{
    juce::PopupMenu menu;
    // Every file is read while the menu is built, only to decide its tick. One that cannot be read
    // is still listed, unticked, and choosing it shows the problem through load.
    for (const auto& file : library.userPresets())
    {
        const auto loaded = library.read (file);
        juce::PopupMenu::Item item (file.getFileNameWithoutExtension());
        item.setTicked (loaded.problem.isEmpty() && library.holds (loaded.settings));
        // Captures the file and not the settings read above, so the choice reads it again and
        // meets its content as it is then.
        item.setAction (
            [menu = juce::WeakReference<VantrelPresetMenu> (this), file]
            {
                if (menu != nullptr)
                    menu->load (file);
            });
        menu.addItem (std::move (item));
    }
    // A submenu without items could not be opened, so a disabled entry stands in for the empty
    // list.
    if (menu.getNumItems() == 0)
        menu.addItem ("none yet", false, false, nullptr);
    return withLook (std::move (menu));
}

juce::PopupMenu VantrelPresetMenu::create()
{
    // Turns a member function without arguments into a menu action that does nothing once this
    // object is gone.
    const auto action = [this] (void (VantrelPresetMenu::*member)())
    {
        return [menu = juce::WeakReference<VantrelPresetMenu> (this), member]
        {
            if (menu != nullptr)
                (menu.get()->*member)();
        };
    };

    juce::PopupMenu menu;
    menu.addSubMenu ("Factory presets", factoryPresetsMenu());
    menu.addSubMenu ("User presets", userPresetsMenu());
    menu.addSeparator();
    menu.addItem ("Save preset...", action (&VantrelPresetMenu::askToSave));
    menu.addItem ("Load preset file...", action (&VantrelPresetMenu::chooseFileToLoad));
    menu.addItem ("Show preset folder", action (&VantrelPresetMenu::showPresetFolder));
    menu.addSeparator();
    menu.addItem ("Manual", action (&VantrelPresetMenu::showManual));
    menu.addItem ("About Morvelt", action (&VantrelPresetMenu::showAbout));
    return withLook (std::move (menu));
}

// With default options the menu opens at the mouse. The callback runs when the menu closes,
// whether or not something was chosen, and the editor may have been closed meanwhile, which the
// safe pointer shows as null.
void VantrelPresetMenu::showAtMouse()
{
    // Some hosts leave the menu's pixels on the editor until something repaints it.
    create().showMenuAsync (juce::PopupMenu::Options(),
                            [editorToRepaint = juce::Component::SafePointer<juce::Component> (&editor)] (int)
                            {
                                if (editorToRepaint != nullptr)
                                    editorToRepaint->repaint();
                            });
}

std::unique_ptr<juce::AlertWindow> VantrelPresetMenu::makeDialog (const juce::String& title,
                                                                  const juce::String& message,
                                                                  juce::MessageBoxIconType icon) const
{
    auto window = std::make_unique<juce::AlertWindow> (title, message, icon, &editor);
    // Callers of getDialog read the shown text from the description.
    window->setDescription (message);
    return window;
}

// Shows the dialog and returns at once; onClose gets the closed window and the button's number
// later. It is called only while this object still exists, which is why the callers' lambdas may
// capture a plain this.
void VantrelPresetMenu::openDialog (std::unique_ptr<juce::AlertWindow> window,
                                    std::function<void (juce::AlertWindow&, int)> onClose)
{
    dialog = std::move (window);
    // The last argument, false, keeps JUCE from deleting the window on dismissal, since the dialog
    // pointer owns it.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [menu = juce::WeakReference<VantrelPresetMenu> (this), onClose] (int button)
                                 {
                                     if (menu == nullptr || menu->dialog == nullptr)
                                         return;
                                     // The closed dialog lives until its answer is handled, which
                                     // may open the next one.
                                     const auto closed = std::move (menu->dialog);
                                     onClose (*closed, button);
                                 }),
                             false);
}

void VantrelPresetMenu::showMessage (const juce::String& title, const juce::String& message)
{
    auto window = makeDialog (title, message, juce::MessageBoxIconType::WarningIcon);
    window->addButton ("OK", confirmButton, juce::KeyPress (juce::KeyPress::returnKey));
    openDialog (std::move (window), [] (juce::AlertWindow&, int) {});
}

void VantrelPresetMenu::askToSave()
{
    askForName ({}, "Save the current settings as a preset of your own, named:");
}

// The second argument is the dialog's message: the plain prompt at first, then the reason a name
// was refused, with that name filled in again for correction.
void VantrelPresetMenu::askForName (const juce::String& name, const juce::String& problem)
{
    auto window = makeDialog ("Save preset", problem, juce::MessageBoxIconType::QuestionIcon);
    window->addTextEditor (nameField, name, "Name:");
    window->addButton ("Save", confirmButton, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", cancelButton, juce::KeyPress (juce::KeyPress::escapeKey));
    openDialog (std::move (window),
                [this] (juce::AlertWindow& closed, int button)
                {
                    // Trimming comes before the checks, so " Lead " is checked and saved as
                    // "Lead".
                    if (button == confirmButton)
                        saveUnderName (closed.getTextEditorContents (nameField).trim());
                });
}

// The name must pass the check before a file path is made from it. A refused name goes back to
// askForName, and this repeats until a name passes or the user cancels. Saving "Lead" twice writes
// at once the first time and asks before replacing the second time.
void VantrelPresetMenu::saveUnderName (const juce::String& name)
{
    if (const auto problem = VantrelPresetLibrary::problemWithName (name); problem.isNotEmpty())
        askForName (name, problem);
    else if (library.userPresetFile (name).exists())
        askBeforeReplacing (name);
    else
        save (library.userPresetFile (name));
}

void VantrelPresetMenu::askBeforeReplacing (const juce::String& name)
{
    const auto file = library.userPresetFile (name);
    auto window = makeDialog ("Replace preset?",
                              "A preset named \"" + name + "\" exists already (" + file.getFullPathName() +
                                  "). Replace it with the current settings?",
                              juce::MessageBoxIconType::QuestionIcon);
    // Replace has no shortcut key, unlike Save in askForName, so Return is not bound to
    // overwriting a file.
    window->addButton ("Replace", confirmButton);
    window->addButton ("Cancel", cancelButton, juce::KeyPress (juce::KeyPress::escapeKey));
    // Captures the file named in the question, so that is the one written. Cancelling ends the
    // save without asking for another name.
    openDialog (std::move (window),
                [this, file] (juce::AlertWindow&, int button)
                {
                    if (button == confirmButton)
                        save (file);
                });
}

// Success is silent; only a failure opens a dialog.
void VantrelPresetMenu::save (const juce::File& presetFile)
{
    if (const auto problem = library.save (presetFile); problem.isNotEmpty())
        showMessage ("Preset not saved", problem);
}

// Serves both the user presets submenu and the file chooser. If the file has a problem, nothing is
// applied and the current settings stay.
void VantrelPresetMenu::load (const juce::File& presetFile)
{
    const auto loaded = library.read (presetFile);
    if (loaded.problem.isNotEmpty())
        showMessage ("Preset not loaded", loaded.problem);
    else
        library.apply (loaded.settings);
}

void VantrelPresetMenu::chooseFileToLoad()
{
    const auto folder = library.getUserFolder();
    // The chooser is a member because launchAsync returns at once and the chooser must outlive
    // this call. Before the preset folder exists, an empty file leaves the starting place to JUCE.
    chooser = std::make_unique<juce::FileChooser> ("Load a Morvelt preset",
                                                   folder.isDirectory() ? folder : juce::File(), "*.vstpreset");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [menu = juce::WeakReference<VantrelPresetMenu> (this)] (const juce::FileChooser& chosen)
                          {
                              // A cancelled chooser gives an empty file, which is ignored.
                              if (menu != nullptr && chosen.getResult() != juce::File())
                                  menu->load (chosen.getResult());
                          });
}

void VantrelPresetMenu::showPresetFolder()
{
    // Made on first use, so that a user who has saved nothing yet still finds where to put files.
    const auto folder = library.getUserFolder();
    // If the folder cannot be made, opening it is not tried. Either failure shows the path, so the
    // user can go there by hand.
    if (!folder.createDirectory() || !folder.startAsProcess())
        showMessage ("Preset folder", "Morvelt keeps your presets in \"" + folder.getFullPathName() + "\".");
}

void VantrelPresetMenu::showManual()
{
    // An empty string means there is nothing to tell the user.
    if (const auto whereItIs = morvelt::manual::open(); whereItIs.isNotEmpty())
        showMessage ("Manual", whereItIs);
}

void VantrelPresetMenu::showAbout()
{
    // Built here and not with showMessage, which would give it the warning icon.
    auto window =
        makeDialog ("About Morvelt",
                    juce::String (JucePlugin_Name) + " " + JucePlugin_VersionString + " by " + JucePlugin_Manufacturer +
                        "\nA two-band drive effect.\n\nFree software under the GNU General Public License, "
                        "version 3.",
                    juce::MessageBoxIconType::InfoIcon);
    window->addButton ("OK", confirmButton, juce::KeyPress (juce::KeyPress::returnKey));
    openDialog (std::move (window), [] (juce::AlertWindow&, int) {});
}
