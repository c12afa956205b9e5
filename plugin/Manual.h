#pragma once

#include <juce_core/juce_core.h>

// Morvelt's manual, as the packages install it: found from where the running plug-in or
// application lies, and opened in the default browser.
namespace morvelt::manual
{
// The manual's page among the places a package puts it, near the given binary first (a
// plug-in's shared object or the application): in each folder above it, manual/index.html (the
// build tree), Manual/index.html (the Windows zip and program folder) and share/doc/morvelt/manual/index.html
// (the Debian package, the tarball and `cmake --install`); then under the system's programs
// folder, as the Debian package and the Windows installer put it for a plug-in copied elsewhere.
// A file that does not exist when none is found.
juce::File find (const juce::File& binary, const juce::File& programsFolder);

// Where the packages put the manual, for a user whose copy of Morvelt has none beside it.
extern const char* const whereToFindIt;

// Opens the manual of the running binary in the default browser. When it finds none or cannot
// start the browser, it opens nothing and says where the manual is to be found instead.
juce::String open();
} // namespace morvelt::manual
