// The LV2 run path, measured with the allocation counter: at every block size up to the largest
// the host hands over, told or not, with ports changed and the bypass.

#include "../AllocationCounter.h"
#include "Lv2Fixture.h"

#include <cmath>

namespace morvelt::test
{
TEST (Lv2Realtime, RunNeverAllocates)
{
    for (const auto rate : { 22050.0, 44100.0, 96000.0 })
    {
        for (const auto largest : { 1, 64, 4096, 8192 })
        {
            // A host that does not tell its largest block may hand over more than the plug-in
            // prepared for, which it splits.
            for (const auto told : { true, false })
            {
                Lv2HostFeatures features;
                if (!told)
                    features.blockLength = Lv2HostFeatures::BlockLength::untold;

                Lv2Instance instance (lv2Bundle(), rate, largest, features);
                std::vector<float> left ((size_t)largest), right ((size_t)largest);
                for (size_t i = 0; i < left.size(); ++i)
                    left[i] = right[i] = std::sin ((float)i * 0.05f);
                const std::vector<const float*> stereoIn{ left.data(), right.data() }, monoIn{ left.data() };
                const std::vector<float*> stereoOut{ left.data(), right.data() }, monoOut{ left.data() };

                for (const auto blockSize : { 0, 1, largest / 2, largest })
                {
                    for (const auto mono : { false, true })
                    {
                        instance.setValue ("type1", (float)(blockSize % 5));
                        instance.setValue ("outputGain", (float)(blockSize % 7) - 3.0f);
                        instance.setEnabled (blockSize % 2 == 0);

                        const AllocationCounter counter;
                        instance.run (mono ? monoIn : stereoIn, mono ? monoOut : stereoOut, blockSize);
                        EXPECT_EQ (counter.count(), 0) << rate << " Hz, " << largest << (told ? " told" : " untold")
                                                       << ", block of " << blockSize << (mono ? ", mono" : ", stereo");
                    }
                }
            }
        }
    }
}

// After a restore, the first run takes the ports as they stand, on the run path too.
TEST (Lv2Realtime, TheRunAfterARestoreNeverAllocates)
{
    Lv2Instance instance (lv2Bundle(), 48000.0, 512);
    const auto saved = instance.saveState();
    instance.setValue ("drive1", 20.0f);
    instance.restoreState (saved);

    const AllocationCounter counter;
    instance.runEmptyBlock();
    EXPECT_EQ (counter.count(), 0);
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
