#include "HostFixture.h"
#include "SoundCases.h"

namespace morvelt::test
{
// The same settings render the same bits on every platform: the fingerprints were taken from
// the Linux build, and every platform's render must also equal the independent model.
TEST (Sound, EverySettingRendersTheSameBitsAsOnLinux)
{
    for (const auto& c : soundCases)
    {
        SCOPED_TRACE (c.name);
        Track track (c.channels, c.sampleRate);
        for (const auto& [id, text] : parameterTextsOf (c))
            track.set (id, text);

        const auto input = soundCaseInput (c);
        expectRenderedAsTheModelAndOnLinux (c, input, track.run (input));
    }
}
} // namespace morvelt::test
