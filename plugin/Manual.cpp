/*
 * Finds the installed manual on disk and shows it in the browser. open() asks JUCE for the running
 * binary and the system's programs folder, and find() tests the candidates from placesFor() in
 * order until one exists. Failures come back as text for the user.
 */
#include "Manual.h"

namespace morvelt::manual
{
const char* const whereToFindIt =
    "Morvelt's manual comes with every package: /usr/share/doc/morvelt/manual/index.html from the "
    "Debian package, share/doc/morvelt/manual/index.html in the tarball, the folder Manual in the "
    "Windows zip, and \"Morvelt Manual\" in the Start menu after the Windows installer.";

namespace
{
juce::Array<juce::File> placesFor (const juce::File& binary, const juce::File& programsFolder)
{
    juce::Array<juce::File> places;
    // The nearest folder comes first, so a copy's own manual wins over one further up. The root
    // itself is not searched: from /usr/lib/vst3/x.so the walk visits /usr/lib/vst3, /usr/lib and
    // /usr, then stops.
    for (auto folder = binary.getParentDirectory(); !folder.isRoot(); folder = folder.getParentDirectory())
    {
        places.add (folder.getChildFile ("manual/index.html"));
        places.add (folder.getChildFile ("Manual/index.html"));
        places.add (folder.getChildFile ("share/doc/morvelt/manual/index.html"));
    }
    places.add (programsFolder.getChildFile ("share/doc/morvelt/manual/index.html"));
    places.add (programsFolder.getChildFile ("Drossmere/Morvelt/Manual/index.html"));
    return places;
}
} // namespace

juce::File find (const juce::File& binary, const juce::File& programsFolder)
{
    for (const auto& place : placesFor (binary, programsFolder))
        if (place.existsAsFile())
            return place;
    return {};
}

juce::String open()
{
    // In a plug-in, the shared object the host loaded rather than the host itself.
    const auto page = find (juce::File::getSpecialLocation (juce::File::currentExecutableFile),
                            juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory));
    // A default-constructed File is how find() reports a miss, so the two must stay in step.
    if (page == juce::File())
        return juce::String ("No manual was found beside this copy of Morvelt. ") + whereToFindIt;

    if (!juce::URL (page).launchInDefaultBrowser())
        return "The browser could not be started to show the manual. Open " + page.getFullPathName() +
               " in a browser yourself.";
    // An empty string means the browser was started.
    return {};
}
} // namespace morvelt::manual
