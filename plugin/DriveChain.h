#pragma once

#include "BandFilter.h"

// One band's share of a block: its drive into the curve, its mix level and its curve index.
struct VantrelBand
{
    float drive, mix;
    int curve;
};

// The sound of Morvelt: each channel through two band filters, each band driven into its curve
// and added at its mix level to the dry sample, the sum scaled by the output gain. Every output
// bit is the same on every processor, x86-64 or 64-bit Arm: the loop with the FMA instruction
// runs where the processor has it (every Arm one does), the one with its exact emulation elsewhere.
class VantrelDriveChain
{
public:
    using Filter = VantrelBandFilter;

    // The curves by index, as the curve parameters list them; any other index leaves the driven
    // sample unshaped.
    static constexpr int numCurves = 5;

    // Asks the processor for the FMA instruction; one answer serves every instance in the process.
    static void chooseLoop();
    static bool runsFmaInstruction();

    // Runs the channels in place, channel i through filters1[i] and filters2[i]. A non-finite
    // input sample would poison a filter's state for the rest of the session; such a state shows
    // in the band's last output of the block, so the filter is reset there and the next block
    // starts clean.
    static void process (float* const* channels, int numChannels, int numSamples, Filter* filters1, Filter* filters2,
                         const VantrelBand& band1, const VantrelBand& band2, float gain);

    static float applyDistortion (float sample, float drive, int curveIndex);

    // Lets the tests run the emulated loop on a processor with the FMA instruction, from the
    // next chooseLoop on.
    static void forceEmulatedFmaForTesting (bool forced);
};
