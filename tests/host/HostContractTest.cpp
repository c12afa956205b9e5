/*
 * Asks a loaded VST3 instance the questions a host puts to it around processing: channel layouts,
 * buses, latency, editor windows, MIDI mapping, units and programs. No audio is processed here.
 * Each test makes its own instance from the shared module, and optional interfaces come through
 * sb::FUnknownPtr, which has to be tested before use. Refused calls are checked as anything but
 * kResultTrue, which leaves the exact error code open.
 */
#include "HostFixture.h"
#include "Platform.h"

#include <cstring>

namespace morvelt::test
{
TEST (HostContract, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using namespace vst::SpeakerArr;
    struct Case
    {
        const char* name;
        vst::SpeakerArrangement input, output;
        bool accepted;
    };
    // Both sides need the same arrangement, and it must be mono or stereo: 5.1 to 5.1 matches but
    // is still refused. One instance takes the cases in turn, so the refusals come after layouts
    // it has accepted.
    const Case cases[]{
        { "stereo to stereo", kStereo, kStereo, true },
        { "mono to mono", kMono, kMono, true },
        { "mono to stereo", kMono, kStereo, false },
        { "stereo to mono", kStereo, kMono, false },
        { "5.1 to 5.1", k51, k51, false },
        { "no input to stereo", kEmpty, kStereo, false },
        { "stereo to no output", kStereo, kEmpty, false },
    };

    Instance instance (bundle());

    for (const auto& c : cases)
        EXPECT_EQ (instance.setLayout (c.input, c.output), c.accepted) << c.name;
}

TEST (HostContract, AnswersTheProcessingQuestions)
{
    const Instance instance (bundle());
    auto& component = instance.component();
    auto& processor = instance.processor();

    EXPECT_EQ (component.getBusCount (vst::kEvent, vst::kInput), 0);
    EXPECT_EQ (component.getBusCount (vst::kEvent, vst::kOutput), 0);
    EXPECT_EQ (component.getBusCount (vst::kAudio, vst::kInput), 1);
    EXPECT_EQ (component.getBusCount (vst::kAudio, vst::kOutput), 1);
    EXPECT_EQ (processor.getLatencySamples(), 0u);
    EXPECT_EQ (processor.getTailSamples(), 0u);
    EXPECT_EQ (processor.canProcessSampleSize (vst::kSample32), sb::kResultTrue);
    EXPECT_NE (processor.canProcessSampleSize (vst::kSample64), sb::kResultTrue);

    sb::FUnknownPtr<vst::IProcessContextRequirements> requirements (&processor);
    ASSERT_TRUE (requirements);
    EXPECT_EQ (requirements->getProcessContextRequirements(), 0x7FFu);
}

// The editor view goes into the window a host on this platform has: "HWND" on Windows,
// "X11EmbedWindowID" on Linux; no other kind.
TEST (HostContract, OffersItsEditorForThisPlatformsWindows)
{
    const Instance instance (bundle());
    ComPtr<sb::IPlugView> view (instance.controller().createView (vst::ViewType::kEditor), false);
    ASSERT_NE (view, nullptr);

    EXPECT_EQ (view->isPlatformTypeSupported (platform::viewPlatformType), sb::kResultTrue);
    for (const auto* other :
         { sb::kPlatformTypeHWND, sb::kPlatformTypeX11EmbedWindowID, sb::kPlatformTypeNSView, sb::kPlatformTypeHIView })
    {
        // One of the four names is this platform's own and is left out by its text, so the other
        // three must be refused.
        if (std::strcmp (other, platform::viewPlatformType) != 0)
        {
            EXPECT_NE (view->isPlatformTypeSupported (other), sb::kResultTrue) << other;
        }
    }
}

TEST (HostContract, MapsNoMidiControllers)
{
    const Instance instance (bundle());
    sb::FUnknownPtr<vst::IMidiMapping> mapping (&instance.controller());
    ASSERT_TRUE (mapping);

    // Samples both ends of the 0 to 127 controller range, some in between, and pitch bend, which
    // VST3 numbers beyond it.
    for (const auto controller : { 0, 1, 7, 64, 127, (int)vst::kPitchBend })
    {
        vst::ParamID id = 0;
        EXPECT_NE (mapping->getMidiControllerAssignment (0, 0, (vst::CtrlNumber)controller, id), sb::kResultTrue)
            << controller;
    }
}

TEST (HostContract, HasOneUnitWithOneEmptyFactoryProgram)
{
    const Instance instance (bundle());
    sb::FUnknownPtr<vst::IUnitInfo> units (&instance.controller());
    ASSERT_TRUE (units);

    ASSERT_EQ (units->getUnitCount(), 1);
    vst::UnitInfo unit{};
    ASSERT_EQ (units->getUnitInfo (0, unit), sb::kResultTrue);
    EXPECT_EQ (unit.id, 0);
    EXPECT_EQ (unit.parentUnitId, -1);
    EXPECT_EQ (toUtf8 (unit.name), "Root Unit");
    // The unit refers to its program list by this number, so it has to equal the list's own ID
    // checked below.
    EXPECT_EQ (unit.programListId, 0x70727374);

    ASSERT_EQ (units->getProgramListCount(), 1);
    vst::ProgramListInfo list{};
    ASSERT_EQ (units->getProgramListInfo (0, list), sb::kResultTrue);
    EXPECT_EQ (list.id, 0x70727374);
    EXPECT_EQ (toUtf8 (list.name), "Factory Presets");
    EXPECT_EQ (list.programCount, 1);

    vst::String128 name{};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), sb::kResultTrue);
    EXPECT_EQ (toUtf8 (name), "");

    // With one unit, one list and one program, index 1 is the first past the end and must be
    // refused.
    EXPECT_NE (units->getUnitInfo (1, unit), sb::kResultTrue);
    EXPECT_NE (units->getProgramListInfo (1, list), sb::kResultTrue);
    EXPECT_NE (units->getProgramName (list.id, 1, name), sb::kResultTrue);

    // The program list must not bring a parameter titled Program into what the host shows.
    for (const auto& info : instance.parameters())
        EXPECT_NE (toUtf8 (info.title), "Program");
}
} // namespace morvelt::test
