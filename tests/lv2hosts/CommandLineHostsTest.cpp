// Morvelt's LV2 bundle in the programs that process audio files with LV2 plug-ins from the command
// line, as Debian ships them: ffmpeg's lv2 filter, GStreamer's lv2 elements (gst-launch-1.0), and
// lilv's lv2apply and lv2file. Each renders a stereo float file with settings given its own way,
// by the ports' symbols, and must give the samples that morvelt-render gives through the VST3
// bundle with the same settings.

#include "HostRenders.h"

#include <functional>

namespace morvelt::test
{
namespace
{
struct Files
{
    juce::File input, output, scratch;
};

using HostCommand = std::function<juce::StringArray (const Files&, const PortSetting&)>;

juce::String joined (const PortSetting& ports, const char* between, const char* separator)
{
    juce::StringArray words;
    for (const auto& [symbol, value] : ports)
        words.add (symbol + between + value);
    return words.joinIntoString (separator);
}

// ffmpeg reads a filter graph's backslashes twice, once for the graph and once for the filter's
// options, so each colon of the URI (which would end the option) takes two.
juce::String ffmpegFilter (const PortSetting& ports)
{
    auto filter = "lv2=p=" + juce::String (MORVELT_LV2_URI).replace (":", "\\\\:");
    if (!ports.empty())
        filter << ":c=" << joined (ports, "=", "|");
    return filter;
}

juce::StringArray ffmpeg (const Files& files, const PortSetting& ports)
{
    return { "ffmpeg",
             "-nostdin",
             "-hide_banner",
             "-loglevel",
             "error",
             "-y",
             "-i",
             files.input.getFullPathName(),
             "-af",
             ffmpegFilter (ports),
             "-c:a",
             "pcm_f32le",
             files.output.getFullPathName() };
}

// GStreamer keeps its registry of LV2 elements in the cache folder: a fresh one makes it scan the
// tested bundle, not a copy it met before.
juce::StringArray withFreshGStreamerRegistry (const juce::File& scratch, const juce::StringArray& command)
{
    juce::StringArray wrapped{ "env", "XDG_CACHE_HOME=" + scratch.getChildFile ("gst-cache").getFullPathName() };
    wrapped.addArray (command);
    return wrapped;
}

// The name GStreamer gives Morvelt's element, from the plug-in's URI; empty when it lists none.
juce::String gstreamerElement (const juce::File& scratch)
{
    const auto listed = runProgram (withFreshGStreamerRegistry (scratch, { "gst-inspect-1.0", "lv2" }));
    for (const auto& line : juce::StringArray::fromLines (listed.output))
        if (line.trim().endsWith (": Morvelt"))
            return line.trim().upToFirstOccurrenceOf (":", false, false);
    ADD_FAILURE() << "gst-inspect-1.0 lists no element for Morvelt:\n" << listed.output;
    return {};
}

juce::StringArray gstreamerPipeline (const Files& files, const juce::StringArray& element)
{
    juce::StringArray pipeline{
        "gst-launch-1.0", "-q", "filesrc", "location=" + files.input.getFullPathName(), "!", "wavparse", "!",
        "audioconvert",   "!"
    };
    pipeline.addArray (element);
    pipeline.addArray ({ "!", "audioconvert", "!", "audio/x-raw,format=F32LE", "!", "wavenc", "!", "filesink",
                         "location=" + files.output.getFullPathName() });
    return withFreshGStreamerRegistry (files.scratch, pipeline);
}

// The setting as the element's properties.
juce::StringArray gstreamer (const Files& files, const PortSetting& ports)
{
    juce::StringArray element{ gstreamerElement (files.scratch) };
    for (const auto& [symbol, value] : ports)
        element.add (symbol + "=" + value);
    return gstreamerPipeline (files, element);
}

juce::StringArray lv2apply (const Files& files, const PortSetting& ports)
{
    juce::StringArray command{ "lv2apply", "-i", files.input.getFullPathName(), "-o", files.output.getFullPathName() };
    for (const auto& [symbol, value] : ports)
        command.addArray ({ "-c", symbol, value });
    command.add (MORVELT_LV2_URI);
    return command;
}

// lv2file clips a float file's samples to full scale unless told not to; the VST3 render keeps them.
juce::StringArray lv2file (const Files& files, const PortSetting& ports)
{
    juce::StringArray command{ "lv2file", "--ignore-clipping" };
    command.addArray ({ "-i", files.input.getFullPathName(), "-o", files.output.getFullPathName() });
    for (const auto& [symbol, value] : ports)
        command.add ("--parameters=" + symbol + ":" + value);
    command.add (MORVELT_LV2_URI);
    return command;
}

struct Host
{
    const char* name;
    HostCommand command;
};

const Host hosts[]{
    { "ffmpeg", ffmpeg },
    { "GStreamer", gstreamer },
    { "lv2apply", lv2apply },
    { "lv2file", lv2file },
};

// The defaults, the example, and every other port away from its default.
const PortSetting portSettings[]{
    {},
    { { "drive1", "20" }, { "type1", "3" }, { "outputGain", "-6" } },
    { { "freq1", "1200" },
      { "q1", "0.7" },
      { "type1", "2" },
      { "mix1", "0.35" },
      { "freq2", "5000" },
      { "q2", "4" },
      { "type2", "4" },
      { "drive2", "30" },
      { "mix2", "1" } },
};

class CommandLineHost : public HostRenderTest, public ::testing::WithParamInterface<Host>
{
protected:
    std::vector<std::vector<float>> hostRender (const juce::StringArray& command)
    {
        output.deleteFile();
        const auto result = runProgram (command);
        EXPECT_EQ (result.exitCode, 0) << command.joinIntoString (" ") << "\n" << result.output;
        return readWav (output);
    }

    Files files() const { return { input, output, folder }; }

    juce::File output = folder.getChildFile ("host.wav");
};

// Every setting of the table: the host's render equals the VST3 render, and each setting sounds
// unlike the defaults, so that a host that ignored it would fail.
TEST_P (CommandLineHost, RendersEachSettingAsTheVst3Bundle)
{
    const auto defaults = vst3Render (input, {}, folder.getChildFile ("defaults.wav"));
    for (const auto& ports : portSettings)
    {
        SCOPED_TRACE (joined (ports, "=", " ").toStdString());
        const auto expected = vst3Render (input, ports, folder.getChildFile ("vst3.wav"));
        if (!ports.empty())
        {
            EXPECT_NE (expected, defaults);
        }
        expectSameSamples (hostRender (GetParam().command (files(), ports)), expected);
    }
}

void PrintTo (const Host& host, std::ostream* stream)
{
    *stream << host.name;
}

std::string nameOf (const ::testing::TestParamInfo<Host>& host)
{
    return host.param.name;
}

INSTANTIATE_TEST_SUITE_P (Lv2Hosts, CommandLineHost, ::testing::ValuesIn (hosts), nameOf);

// GStreamer makes a toggled port a switch that starts off, whatever the port's default: Morvelt's
// enabled port is no toggle, so a pipeline that leaves it alone hears Morvelt, and one that
// switches it off hears the file unchanged.
using GStreamerElement = CommandLineHost;

TEST_F (GStreamerElement, ProcessesUnlessItsEnabledPortIsSwitchedOff)
{
    const auto bypassed =
        hostRender (gstreamerPipeline (files(), { gstreamerElement (folder), "enabled=0", "drive1=20" }));
    expectSameSamples (bypassed, readWav (input));
}
} // namespace
} // namespace morvelt::test
