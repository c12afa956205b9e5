// The LV2 run path, measured with the allocation counter: at every block size up to the one
// the host announces, with parameter changes, a host asking for the values, and the bypass.

#include "../AllocationCounter.h"
#include "Lv2Fixture.h"

#include <cmath>

namespace morvelt::test
{
TEST (Lv2Realtime, RunNeverAllocates)
{
    for (const auto rate : { 22050.0, 44100.0, 96000.0 })
    {
        for (const auto announced : { 1, 64, 4096, 8192 })
        {
            Lv2Instance instance (lv2Bundle(), rate, announced);
            std::vector<float> left ((size_t)announced), right ((size_t)announced);
            for (size_t i = 0; i < left.size(); ++i)
                left[i] = right[i] = std::sin ((float)i * 0.05f);
            const std::vector<const float*> stereoIn{ left.data(), right.data() }, monoIn{ left.data() };
            const std::vector<float*> stereoOut{ left.data(), right.data() }, monoOut{ left.data() };

            for (const auto blockSize : { 0, 1, announced / 2, announced })
            {
                for (const auto mono : { false, true })
                {
                    instance.queueValue (parameterUri ("type1"), (float)(blockSize % 5));
                    instance.queueValue (parameterUri ("outputGain"), -3.0f);
                    instance.queueGet();
                    instance.setEnabled (blockSize % 2 == 0);

                    const AllocationCounter counter;
                    instance.run (mono ? monoIn : stereoIn, mono ? monoOut : stereoOut, blockSize);
                    EXPECT_EQ (counter.count(), 0) << rate << " Hz, " << announced << " announced, block of "
                                                   << blockSize << (mono ? ", mono" : ", stereo");
                }
            }
        }
    }
}

// The values announced after instantiation and after a restore go out from the run path too.
TEST (Lv2Realtime, AnnouncingEveryValueNeverAllocates)
{
    Lv2Instance instance (lv2Bundle(), 48000.0, 512);
    const auto saved = instance.saveState();
    for (const auto restore : { false, true })
    {
        if (restore)
            instance.restoreState (saved);

        const AllocationCounter counter;
        instance.exchangeMessages();
        EXPECT_EQ (counter.count(), 0) << (restore ? "after a restore" : "first run");
        EXPECT_FALSE (instance.announcementsOfLastRun().empty());
    }
}

// The plug-in module takes operator new from the program, so the counter sees what it allocates:
// restoring a state allocates in the plug-in alone.
TEST (Lv2Realtime, TheCounterSeesThePluginAllocate)
{
    Lv2Instance instance (lv2Bundle(), 48000.0, 512);
    const auto saved = instance.saveState();

    const AllocationCounter counter;
    instance.restoreState (saved);
    EXPECT_GT (counter.count(), 2);
}
} // namespace morvelt::test
