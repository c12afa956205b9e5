// The plug-in as each kind of LV2 host instantiates it: with every feature (Ardour, jalv), with
// the largest block told as an 8-byte integer (Audacity), without options (ffmpeg, GStreamer),
// and with no feature at all and the atom ports left unconnected (lv2apply). Each sounds as the
// VST3 bundle does, bit for bit.

#include "GoldenRender.h"
#include "HostFixture.h"
#include "Lv2Fixture.h"
#include "TestSignals.h"

namespace morvelt::test
{
namespace
{
using BlockLength = Lv2HostFeatures::BlockLength;

struct HostKind
{
    const char* name;
    Lv2HostFeatures features;
    int blockSize; // what the host hands over, told or not
};

const HostKind hostKinds[]{
    { "EveryFeature", {}, 512 },
    { "BlockLengthAsAn8ByteInteger", { BlockLength::int64, true, true, true }, 512 },
    { "NoOptions", { BlockLength::untold, true, true, true }, 4096 },
    { "NoOptionsNoBoundAndBlocksLongerThanPrepared", { BlockLength::untold, false, true, true }, 10000 },
    { "NoFeatureAtomPortsUnconnectedAFrameAtATime", { BlockLength::untold, false, false, false }, 1 },
};

struct Lv2HostFeatures : ::testing::TestWithParam<HostKind>
{
};

std::string hostKindName (const ::testing::TestParamInfo<HostKind>& kind)
{
    return kind.param.name;
}

void PrintTo (const HostKind& kind, std::ostream* stream)
{
    *stream << kind.name;
}
} // namespace

TEST_P (Lv2HostFeatures, HostHearsWhatTheVst3BundleGives)
{
    const auto& host = GetParam();
    const std::vector<std::vector<float>> signal{ noise (24000, 11, 0.5f), sine (24000, 330.0, 48000.0, 0.7f) };

    Lv2Instance instance (lv2Bundle(), 48000.0, host.blockSize, host.features);
    for (const auto& [id, text] : goldenSetting)
        instance.setValue (id, lv2ValueOf (lv2Bundle().parameter (id), text));

    Track vst3 (2);
    for (const auto& [id, text] : goldenSetting)
        vst3.set (id, text);

    EXPECT_TRUE (renderLv2 (instance, signal, host.blockSize) == vst3.run (signal));
}

INSTANTIATE_TEST_SUITE_P (EveryKind, Lv2HostFeatures, ::testing::ValuesIn (hostKinds), hostKindName);
} // namespace morvelt::test
