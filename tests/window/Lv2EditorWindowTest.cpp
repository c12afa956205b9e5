#include "Lv2EditorWindow.h"
#include "EditorWindow.h"
#include "Lv2Host.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

// The LV2 bundle's own X11 UI, opened by an LV2 host in its window: the host is asked for the
// editor's fixed size, and the window shows the same editor as the VST3 bundle's, pixel for pixel.
TEST (EditorWindow, Lv2HostShowsTheSameEditor)
{
    const auto lv2 = morvelt::host::captureLv2EditorWindow (morvelt::host::defaultLv2BundlePath());
    EXPECT_EQ (lv2.requestedWidth, 720);
    EXPECT_EQ (lv2.requestedHeight, 390);

    const auto vst3 = morvelt::host::captureEditorWindow (morvelt::host::defaultBundlePath());
    ASSERT_EQ (lv2.image.getBounds(), vst3.getBounds());

    int differing = 0;
    for (int y = 0; y < vst3.getHeight(); ++y)
        for (int x = 0; x < vst3.getWidth(); ++x)
            differing += lv2.image.getPixelAt (x, y) != vst3.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}
