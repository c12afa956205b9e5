/*
 * Pins the five distortion curves, indices 0 to 4, to a table of expected outputs and checks that
 * drive multiplies the sample before the curve sees it.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Curves, ShapeTheDrivenSampleAsTabulated)
{
    constexpr int unshaped = -1;
    struct Row
    {
        float x;
        double expected[5];
    };
    const Row rows[]{
        { -3.0f, { -0.6, -0.4, -0.9, -0.85, -0.75 } },
        { -0.1f, { -0.18, -0.25, -0.109091, -0.564431, -0.216518 } },
        { 0.0f, { 0.0, 0.0, 0.0, 0.0, 0.0 } },
        { 0.1f, { 0.18, 0.119427, 0.109091, 0.564431, 0.216518 } },
        { 0.2f, { 0.36, 0.235496, 0.2, 0.783418, 0.413644 } },
        { 0.5f, { 0.6, 0.53705, 0.4, 0.84943, 0.75 } },
        { 1.0f, { 0.6, 0.833655, 0.6, 0.85, 0.75 } },
    };

    for (const auto& row : rows)
    {
        // The table is rounded to six decimals, so the tolerance is half a unit of the last one.
        for (int curve = 0; curve < 5; ++curve)
            EXPECT_NEAR (VantrelAudioProcessor::applyDistortion (row.x, 1.0f, curve), row.expected[curve], 5e-7)
                << "curve " << curve << " at x = " << row.x;

        // An index outside 0 to 4 selects no curve, and at drive 1 the sample must come back
        // exactly.
        for (const auto outside : { 5, unshaped, 100 })
            EXPECT_EQ (VantrelAudioProcessor::applyDistortion (row.x, 1.0f, outside), row.x);
    }
}

TEST (Curves, DriveScalesTheSampleBeforeTheCurve)
{
    EXPECT_FLOAT_EQ (VantrelAudioProcessor::applyDistortion (0.02f, 5.0f, 0), 0.18f);
    EXPECT_FLOAT_EQ (VantrelAudioProcessor::applyDistortion (0.25f, 4.0f, 3), std::tanh (8.0f) * 0.85f);
    // No curve has index 7, yet drive still applies: -0.5 * 3 = -1.5.
    EXPECT_FLOAT_EQ (VantrelAudioProcessor::applyDistortion (-0.5f, 3.0f, 7), -1.5f);
}
