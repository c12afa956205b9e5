/*
 * Checks what the VST3 controller tells a host about its parameters: identity, titles, flags,
 * defaults, and the conversion between normalised values and text. A table of expected entries is
 * compared with the controller's list by position, so the order of the parameters is tested too.
 * The later tests find a parameter through parameterIdOf, send a value through the controller and
 * read it back as text, so they cover the stored value as well as the conversion.
 */
#include "HostFixture.h"

namespace morvelt::test
{
namespace
{
// One row of the host's view. defaultText is null for the bypass, whose text is not compared.
struct ExpectedParameter
{
    const char* stringId;
    vst::ParamID hostId;
    const char* title;
    int stepCount;
    double defaultNormalised;
    const char* defaultText;
};

// Host IDs as DAWs have stored them in sessions: they must never change.
const ExpectedParameter expectedParameters[]{
    { "freq1", 97695929, "Freq 1", 0, 0.3714, "400" },
    { "q1", 3552, "Q 1", 0, 0.3015, "1.00" },
    { "type1", 110843959, "Type 1", 4, 0.0, "Solid State" },
    { "drive1", 823957479, "Drive 1", 0, 0.3671, "5.0" },
    { "mix1", 3351893, "Mix 1", 0, 0.7, "0.70" },
    { "freq2", 97695930, "Freq 2", 0, 0.6214, "3000" },
    { "q2", 3553, "Q 2", 0, 0.3015, "1.00" },
    { "type2", 110843960, "Type 2", 4, 0.0, "Solid State" },
    { "drive2", 823957480, "Drive 2", 0, 0.3671, "5.0" },
    { "mix2", 3351894, "Mix 2", 0, 0.7, "0.70" },
    { "outputGain", 873230368, "Out Gain", 0, 0.6667, "0.0" },
    { "byps", 1652125811, "Bypass", 1, 0.0, nullptr },
};
} // namespace

TEST (Parameters, HostSeesElevenParametersAndTheBypass)
{
    const Instance instance (bundle());
    const auto parameters = instance.parameters();
    // It has to stop the test here, because the loop uses the same index for the table and a
    // longer list would read past its end.
    ASSERT_EQ (parameters.size(), std::size (expectedParameters));

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        const auto& info = parameters[i];
        SCOPED_TRACE (expected.stringId);

        EXPECT_EQ (info.id, expected.hostId);
        EXPECT_EQ (toUtf8 (info.title), expected.title);
        // No title is longer than eight characters, and "Out Gain" has exactly eight, so the short
        // titles equal the full ones.
        EXPECT_EQ (toUtf8 (info.shortTitle), std::string (expected.title).substr (0, 8));
        EXPECT_EQ (toUtf8 (info.units), "");
        EXPECT_EQ (info.stepCount, expected.stepCount);
        // The table gives four decimals, and the tolerance is half a unit of the last one. For
        // outputGain, 0 dB in -24 to 12 is 24/36, written as 0.6667.
        EXPECT_NEAR (info.defaultNormalizedValue, expected.defaultNormalised, 5e-5);
        EXPECT_EQ (info.unitId, vst::kRootUnitId);

        const auto isBypass = std::string (expected.stringId) == "byps";
        // 0x10001 joins kCanAutomate (bit 0) and kIsBypass (bit 16).
        EXPECT_EQ (info.flags, isBypass ? 0x10001 : vst::ParameterInfo::kCanAutomate);

        // The bypass ID is no hash of its name: 1652125811 is 0x62797073, the four characters
        // "byps" themselves.
        if (!isBypass)
        {
            EXPECT_EQ (info.id, parameterIdOf (expected.stringId));
            EXPECT_EQ (instance.valueText (info.id, instance.controller().getParamNormalized (info.id)),
                       expected.defaultText);
        }
    }
}

TEST (Parameters, HostIdsDropTheTopBitOfTheHash)
{
    std::uint32_t raw = 0;
    // The unsigned type matters: the sum wraps modulo 2^32 at every step, which is part of the
    // hash.
    for (const auto c : std::string ("drive1"))
        raw = 31u * raw + (std::uint8_t)c;

    // The full hash has its top bit set, and 2971441127 - 2147483648 gives the 823957479 that
    // hosts store.
    EXPECT_EQ (raw, 2971441127u);
    EXPECT_EQ (parameterIdOf ("drive1"), 823957479u);
}

TEST (Parameters, NormalisedValuesMapToTheParameterUnits)
{
    struct Case
    {
        const char* stringId;
        double normalised;
        const char* text;
    };
    // Gain is linear: 0.5 gives -24 + 0.5 * 36 = -6. Frequency and drive are skewed: the middle of
    // 20 to 20000 is 1269, not 10010. The types sit a quarter apart, and 0.3, between two of them,
    // still gives the one at 0.25.
    const Case cases[]{
        { "freq1", 0.0, "20" },         { "freq1", 0.5, "1269" },      { "freq1", 1.0, "20000" },
        { "q1", 0.0, "0.10" },          { "q1", 1.0, "10.00" },        { "drive1", 0.0, "1.0" },
        { "drive1", 0.5, "9.7" },       { "drive1", 1.0, "50.0" },     { "mix2", 0.5, "0.50" },
        { "outputGain", 0.0, "-24.0" }, { "outputGain", 0.5, "-6.0" }, { "outputGain", 1.0, "12.0" },
        { "type1", 0.25, "Germanium" }, { "type1", 0.3, "Germanium" }, { "type2", 1.0, "Tube Screamer" },
    };

    const Instance instance (bundle());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.stringId) + " at " + std::to_string (c.normalised));
        const auto id = parameterIdOf (c.stringId);
        instance.controller().setParamNormalized (id, c.normalised);
        EXPECT_EQ (instance.valueText (id, instance.controller().getParamNormalized (id)), c.text);
    }
}

TEST (Parameters, ValuesSnapToTheirGridAndClampToTheirRange)
{
    struct Case
    {
        const char* stringId;
        const char* typed;
        const char* shown;
    };
    // Rows cover both rules: 20.4 goes to a whole hertz and 3.04 to a tenth of a decibel, while
    // 50000 and -30 stop at the ends of their ranges.
    const Case cases[]{
        { "freq1", "20.4", "20" },       { "freq1", "50000", "20000" }, { "outputGain", "-30", "-24.0" },
        { "outputGain", "3.04", "3.0" }, { "q2", "0.456", "0.46" },     { "drive2", "7.77", "7.8" },
        { "type1", "Tube", "Tube" },
    };

    const Instance instance (bundle());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.stringId) + " = " + c.typed);
        const auto id = parameterIdOf (c.stringId);
        instance.controller().setParamNormalized (id, instance.valueFromText (id, c.typed));
        const auto stored = instance.controller().getParamNormalized (id);
        EXPECT_EQ (instance.valueText (id, stored), c.shown);
        // Typing the shown text must lead to the same stored number, which proves that the value
        // itself was snapped and not just its display.
        EXPECT_DOUBLE_EQ (stored, instance.valueFromText (id, c.shown));
    }
}
} // namespace morvelt::test
