#pragma once

#include <juce_core/juce_core.h>

namespace morvelt::pictures
{
// Draws the manual's own pictures into the folder: the signal flow (flow.png), the band-pass
// response at several Q values (responses.png) and what each curve does to a sine's spectrum
// (curve-spectra.png).
void drawManualPictures (const juce::File& folder);
} // namespace morvelt::pictures
