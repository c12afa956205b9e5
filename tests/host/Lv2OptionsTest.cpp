// The framework's reading of the options a host gives the LV2 plug-in, compiled from the patched
// header the plug-in's client is built with. A host gives a number in the size its own type has,
// which is not always the size of the type its atom names: Audacity gives its largest block, a
// size_t, as an 8-byte atom:Int.

#include "Lv2Host.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include MORVELT_PATCHED_LV2_COMMON

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace morvelt::test
{
namespace
{
// An option's value as its bytes, with the type that the host names.
struct OptionCase
{
    const char* type;
    std::uint32_t size;
    alignas (8) std::array<unsigned char, 8> bytes;
    std::int64_t expected;
};

template <typename Number>
OptionCase optionOf (const char* type, Number value)
{
    OptionCase option{ type, sizeof (Number), {}, (std::int64_t)value };
    std::memcpy (option.bytes.data(), &value, sizeof (Number));
    return option;
}

std::optional<std::int64_t> parsed (const OptionCase& option)
{
    host::UridMap urids;
    const juce::lv2_shared::NumericAtomParser parser (*urids.mapFeature());
    const LV2_Options_Option lv2Option{
        LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), option.size, urids.map (option.type),
        option.bytes.data()
    };
    const auto value = parser.parseNumericOption<std::int64_t> (&lv2Option);
    return value.hasValue() ? std::optional (*value) : std::nullopt;
}
} // namespace

TEST (Lv2Options, NumbersAreReadInEitherSize)
{
    for (const auto& option :
         { optionOf (LV2_ATOM__Int, (std::int32_t)512), optionOf (LV2_ATOM__Int, (std::int64_t)512),
           optionOf (LV2_ATOM__Long, (std::int32_t)2048), optionOf (LV2_ATOM__Long, (std::int64_t)2048),
           optionOf (LV2_ATOM__Float, 4096.0f), optionOf (LV2_ATOM__Float, 4096.0),
           optionOf (LV2_ATOM__Double, 8192.0f), optionOf (LV2_ATOM__Double, 8192.0) })
        EXPECT_EQ (parsed (option), option.expected) << option.type << ", " << option.size << " bytes";
}

// A size that no number of the named type has is no number.
TEST (Lv2Options, OtherSizesAreRefused)
{
    for (const auto* type : { LV2_ATOM__Int, LV2_ATOM__Float })
    {
        auto option = optionOf (type, (std::int16_t)512);
        EXPECT_EQ (parsed (option), std::nullopt) << type;
    }
}
} // namespace morvelt::test
