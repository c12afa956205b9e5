// What Morvelt costs a DAW: the built bundles, VST3 and LV2, loaded through the host layer and
// driven as a DAW drives them. Processing per stereo instance, the fixed cost of a block,
// loading a session of 1 and of 100 instances, and opening and closing the editor. Run it on an
// X display (the editor needs one); scripts/benchmark.sh does.

#include "BenchmarkSignal.h"
#include "EditorWindow.h"
#include "Lv2EditorWindow.h"
#include "Lv2Host.h"
#include "Platform.h"
#include "PluginHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <random>
#include <string_view>
#include <unistd.h>

namespace
{
using namespace morvelt::host;

constexpr double sampleRate = 48000.0;
constexpr int maxBlock = 4096;

Format formatOf (const benchmark::State& state)
{
    return state.range (0) == 0 ? Format::vst3 : Format::lv2;
}

const std::vector<std::vector<float>>& testSignal()
{
    static const auto signal = morvelt::benchmarks::benchmarkSignal (sampleRate);
    return signal;
}

// The committed session as each format stores it: the VST3 state a DAW saved, and for LV2 the
// state an LV2 host saves for the same settings.
Bytes sessionState (Format format)
{
    std::ifstream file (MORVELT_SESSION_STATE, std::ios::binary);
    const Bytes vst3State ((std::istreambuf_iterator<char> (file)), {});
    if (format == Format::vst3)
        return vst3State;

    const auto vst3 = loadPlugin (builtBundle (Format::vst3), Format::vst3);
    vst3->setState (vst3State);
    const auto lv2 = loadPlugin (builtBundle (Format::lv2), Format::lv2);
    lv2->start (sampleRate, 512, 2);
    for (const auto& parameter : vst3->parameters())
        lv2->set (parameter.title, vst3->currentText (parameter.title));
    lv2->process ({}, {}, 0);
    return lv2->getState();
}

// Create, initialise and connect, set up for stereo at 48 kHz, and restore a saved session:
// what a DAW does for every instance of a project it opens.
std::unique_ptr<Plugin> openAsInASession (Format format, const Bytes& session)
{
    auto plugin = loadPlugin (builtBundle (format), format);
    plugin->start (sampleRate, 512, 2);
    if (!plugin->setState (session))
        throw HostError ("the plug-in refused the committed session state");
    return plugin;
}

//==============================================================================
// One stereo instance processing the signal block after block, from its input buffers into
// separate output buffers as most DAWs hand them.
struct Stream
{
    Stream (Format format, const char* curve, bool bypass) : plugin (loadPlugin (builtBundle (format), format))
    {
        plugin->start (sampleRate, maxBlock, 2);
        for (const auto* id : { "type1", "type2" })
            plugin->set (id, curve);
        plugin->setBypass (bypass);
        processNext (0);
    }

    void processNext (int blockSize)
    {
        if (position + (size_t)blockSize > testSignal()[0].size())
            position = 0;

        // Pointers set in place, as a host's cycle sets them: an allocation here would be the host's
        // cost counted as the plug-in's.
        for (size_t c = 0; c < inputs.size(); ++c)
            inputs[c] = testSignal()[c].data() + position;
        plugin->process (inputs, outputs, blockSize);
        position += (size_t)blockSize;
    }

    std::unique_ptr<Plugin> plugin;
    std::vector<float> left = std::vector<float> (maxBlock), right = std::vector<float> (maxBlock);
    std::vector<float*> outputs{ left.data(), right.data() };
    std::vector<const float*> inputs = std::vector<const float*> (2);
    size_t position = 0;
};

void processing (benchmark::State& state)
{
    const auto blockSize = (int)state.range (1);
    Stream stream (formatOf (state), state.range (2) == 0 ? "Solid State" : "Fuzz", state.range (3) != 0);

    for (auto _ : state)
        stream.processNext (blockSize);

    if (blockSize > 1)
    {
        const auto samplesPerIteration = 2.0 * blockSize;
        state.counters["ns_per_sample_channel"] = benchmark::Counter (
            samplesPerIteration * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        // The share of one core that real time at 48 kHz takes: seconds of work per second of audio.
        state.counters["percent_of_core"] = benchmark::Counter (
            blockSize / sampleRate * 1e-2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

const std::vector<std::string> formatArgument{ "format", "block", "fuzz", "bypass" };

void processingCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames (formatArgument);
    for (const auto format : { 0, 1 })
        for (const auto fuzz : { 0, 1 })
            for (const auto block : { 32, 64, 512, 2048 })
                benchmark->Args ({ format, block, fuzz, 0 });
}

// A block of 0 and of 1 sample: what the host and client pay per call whatever its length.
// With the bypass on the client does all its own work but hands the block to the framework's
// pass-through instead of processBlock, which shows how the cost divides between the two.
void fixedCostCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames (formatArgument);
    for (const auto format : { 0, 1 })
        for (const auto bypass : { 0, 1 })
            for (const auto block : { 0, 1 })
                benchmark->Args ({ format, block, 0, bypass });
}

// Each call timed on its own, as a host that times only the plug-in's process call does. Between
// two calls the host's own work either leaves the caches to the plug-in or takes their first two
// levels (here a walk over eight times what the second level holds). Small blocks pay most for
// the second: a block's code and state are fetched afresh whatever its length.
void processingTimedPerCall (benchmark::State& state)
{
    const auto blockSize = (int)state.range (1);
    const auto coldCaches = state.range (3) != 0;
    Stream stream (formatOf (state), state.range (2) == 0 ? "Solid State" : "Fuzz", false);
    static std::vector<char> hostWork ((size_t)8 << 20);

    std::vector<double> calls;
    calls.reserve ((size_t)state.max_iterations);

    for (auto _ : state)
    {
        if (coldCaches)
            for (size_t i = 0; i < hostWork.size(); i += 64)
                hostWork[i] = (char)(hostWork[i] + 1);
        benchmark::ClobberMemory();

        const auto start = std::chrono::steady_clock::now();
        stream.processNext (blockSize);
        const auto call = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (call);
        calls.push_back (call);
    }

    // The framework's rates divide by the processor time of the whole loop, the host's work
    // included; these count the calls alone. The mean takes in the calls during which the
    // system ran something else on this core (the clock goes on); the median leaves them out.
    const auto perSampleChannel = 1e9 / (2.0 * blockSize);
    const auto total = std::accumulate (calls.begin(), calls.end(), 0.0);
    std::sort (calls.begin(), calls.end());
    state.counters["mean_ns_per_sample_channel"] = total / (double)calls.size() * perSampleChannel;
    state.counters["median_ns_per_sample_channel"] = calls[calls.size() / 2] * perSampleChannel;
}

void timedPerCallCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "format", "block", "fuzz", "coldCaches" });
    for (const auto cold : { 0, 1 })
        for (const auto fuzz : { 0, 1 })
            for (const auto block : { 32, 512 })
                benchmark->Args ({ 0, block, fuzz, cold });
}

void sessionLoad (benchmark::State& state)
{
    const auto format = formatOf (state);
    const auto count = (size_t)state.range (1);
    const auto session = sessionState (format);

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<Plugin>> instances;
        for (size_t i = 0; i < count; ++i)
            instances.push_back (openAsInASession (format, session));

        state.PauseTiming();
        instances.clear();
        state.ResumeTiming();
    }
}

void sessionCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "format", "instances" });
    for (const auto format : { 0, 1 })
        for (const auto count : { 1, 100 })
            benchmark->Args ({ format, count });
}

//==============================================================================
double millisecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// A plug-in instance as each format's host keeps one to show its editor: a VST3 host through
// the framework's hosting, an LV2 host through the bundle's own UI with the instance at hand.
class EditorHost
{
public:
    explicit EditorHost (Format formatIn) : format (formatIn)
    {
        if (format == Format::vst3)
            vst3 = loadThroughTheFramework (builtBundle (format));
        else
        {
            lv2Bundle = std::make_unique<Lv2Bundle> (builtBundle (format));
            lv2Instance = std::make_unique<Lv2Instance> (*lv2Bundle, sampleRate, 512);
        }
    }

    // The window, as the type-erased owner of whichever format's editor it shows.
    std::shared_ptr<void> open()
    {
        if (format == Format::vst3)
            return std::make_shared<EditorWindow> (*vst3);
        return std::make_shared<Lv2EditorWindow> (*lv2Bundle, *lv2Instance);
    }

    // Lets the window show and paint, as a host's GUI loop would, before it is closed.
    void settle (const std::shared_ptr<void>& window) const
    {
        if (format == Format::vst3)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        else
            static_cast<Lv2EditorWindow*> (window.get())->runIdle (50);
    }

private:
    Format format;
    std::unique_ptr<juce::AudioPluginInstance> vst3;
    std::unique_ptr<Lv2Bundle> lv2Bundle;
    std::unique_ptr<Lv2Instance> lv2Instance;
};

// Opening counts until the view is attached and shown; its painting follows on the GUI loop,
// which is given a moment before closing and not counted.
struct EditorTimes
{
    double openMilliseconds, closeMilliseconds;
};

EditorTimes openAndCloseEditor (EditorHost& host)
{
    std::shared_ptr<void> window;
    const auto open = millisecondsOf ([&] { window = host.open(); });
    host.settle (window);
    const auto close = millisecondsOf ([&] { window.reset(); });
    return { open, close };
}

void editorOpenAndClose (benchmark::State& state)
{
    EditorHost host (formatOf (state));
    openAndCloseEditor (host);
    double open = 0, close = 0;

    for (auto _ : state)
    {
        const auto times = openAndCloseEditor (host);
        state.SetIterationTime ((times.openMilliseconds + times.closeMilliseconds) / 1000.0);
        open += times.openMilliseconds;
        close += times.closeMilliseconds;
    }

    state.counters["open_ms"] = benchmark::Counter (open, benchmark::Counter::kAvgIterations);
    state.counters["close_ms"] = benchmark::Counter (close, benchmark::Counter::kAvgIterations);
}

//==============================================================================
long residentKilobytes()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf (_SC_PAGESIZE) / 1024);
}

// The first of everything in a process happens once per process: loading the bundle, the first
// instance, the first editor. Each run of this program in its first-time mode measures them for
// one format and prints the figures, one "name value" per line.
void printFirstTimeFigures (Format format)
{
    const auto session = sessionState (format);
    const auto before = residentKilobytes();

    std::unique_ptr<Plugin> first;
    std::cout << "first_instance_with_bundle_load_ms "
              << millisecondsOf ([&] { first = openAsInASession (format, session); }) << "\n";
    const auto withOne = residentKilobytes();

    std::vector<std::unique_ptr<Plugin>> more;
    const auto hundred = millisecondsOf (
        [&]
        {
            for (int i = 0; i < 100; ++i)
                more.push_back (openAsInASession (format, session));
        });
    std::cout << "hundred_more_instances_ms " << hundred << "\n"
              << "resident_first_instance_mb " << (withOne - before) / 1024.0 << "\n"
              << "resident_per_further_instance_kb " << (double)(residentKilobytes() - withOne) / 100.0 << "\n";
    more.clear();

    EditorHost host (format);
    const auto firstEditor = openAndCloseEditor (host);
    std::cout << "first_editor_open_ms " << firstEditor.openMilliseconds << "\n"
              << "first_editor_close_ms " << firstEditor.closeMilliseconds << "\n";
}

// Runs this program in its first-time mode in fresh processes and prints each figure's median
// and range over the runs.
void printFirstTimeSpread (const char* self, Format format, int runs)
{
    std::map<std::string, std::vector<double>> figures;

    for (int run = 0; run < runs; ++run)
    {
        juce::ChildProcess child;
        if (!child.start (juce::StringArray{ self, "--first-time", nameOf (format) }, juce::ChildProcess::wantStdOut))
            throw HostError ("cannot run the first-time measurement");

        for (const auto& line : juce::StringArray::fromLines (child.readAllProcessOutput()))
            if (line.containsChar (' '))
                figures[line.upToFirstOccurrenceOf (" ", false, false).toStdString()].push_back (
                    line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue());

        if (child.getExitCode() != 0)
            throw HostError ("the first-time measurement of " + nameOf (format) + " failed");
    }

    std::cout << nameOf (format) << ", the first time in a process: median [min, max] over " << runs << " processes\n";
    for (auto& [name, values] : figures)
    {
        std::sort (values.begin(), values.end());
        std::cout << "  " << juce::String (name).paddedRight (' ', 36) << juce::String (values[values.size() / 2], 2)
                  << "  [" << juce::String (values.front(), 2) << ", " << juce::String (values.back(), 2) << "]\n";
    }
}
} // namespace

BENCHMARK (processing)->Apply (processingCases);
BENCHMARK (processing)->Name ("blockFixedCost")->Apply (fixedCostCases);
BENCHMARK (processingTimedPerCall)->Apply (timedPerCallCases)->UseManualTime()->Iterations (5000);
BENCHMARK (sessionLoad)->Apply (sessionCases)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (editorOpenAndClose)
    ->ArgName ("format")
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (20);

int main (int argc, char** argv)
{
    platform::prepareDisplay();
    const juce::ScopedJuceInitialiser_GUI framework;

    if (argc > 2 && std::string_view (argv[1]) == "--first-time")
    {
        printFirstTimeFigures (formatNamed (argv[2]));
        return 0;
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    std::cout << "Formats by number below: 0 is VST3, 1 is LV2.\n";
    for (const auto format : { Format::vst3, Format::lv2 })
        printFirstTimeSpread (argv[0], format, 5);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
