#pragma once

#include "AudioInputs.h"
#include "Levels.h"
#include "PluginHost.h"
#include "WavOutput.h"

namespace morvelt::render
{
// Streams the input through the plug-in into the output, so memory stays the same whatever
// the input's length, and measures both sides' levels on the way.
void render (host::Plugin& plugin, AudioInput& input, WavOutput& output, int blockSize, Levels& in, Levels& out);
} // namespace morvelt::render
