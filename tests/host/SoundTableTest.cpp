#include "HostFixture.h"
#include "SoundCases.h"

namespace morvelt::test
{
namespace
{
void setBand (Track& track, const char* suffix, const BandText& text)
{
    const std::string band (suffix);
    track.set ("freq" + band, text.frequency);
    track.set ("q" + band, text.q);
    track.set ("drive" + band, text.drive);
    track.set ("mix" + band, text.mix);
    track.set ("type" + band, curveName (text.curve));
}
} // namespace

// The same settings render the same bits on every platform: the fingerprints were taken from
// the Linux build, and every platform's render must also equal the independent model.
TEST (Sound, EverySettingRendersTheSameBitsAsOnLinux)
{
    for (const auto& c : soundCases)
    {
        SCOPED_TRACE (c.name);
        Track track (c.channels, c.sampleRate);
        setBand (track, "1", c.band1);
        setBand (track, "2", c.band2);
        track.set ("outputGain", c.outputGain);

        const auto input = soundCaseInput (c);
        const auto output = track.run (input);

        for (size_t channel = 0; channel < output.size(); ++channel)
            EXPECT_EQ (output[channel], renderReference (input[channel], chainSettingOf (c), c.sampleRate))
                << "channel " << channel;

        EXPECT_EQ (fingerprintOf (output), c.linuxFingerprint)
            << std::hex << "fingerprint 0x" << fingerprintOf (output);
    }
}
} // namespace morvelt::test
