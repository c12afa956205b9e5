// What Morvelt costs a DAW: the built bundle loaded through the host layer, driven as a DAW
// drives it. Processing per stereo instance, the fixed cost of a block, loading a session of
// 1 and of 100 instances, and opening and closing the editor. Run it on an X display (the
// editor needs one); scripts/benchmark.sh does.

#include "EditorWindow.h"
#include "Vst3Host.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string_view>
#include <unistd.h>

namespace
{
using namespace morvelt::host;

constexpr double sampleRate = 48000.0;
constexpr int maxBlock = 4096;
constexpr vst::ParamID bypassId = 0x62797073;

const Module& bundle()
{
    static const Module module (defaultBundlePath());
    return module;
}

vst::ParamID hostIdOf (const std::string& stringId)
{
    std::uint32_t h = 0;
    for (const auto c : stringId)
        h = 31u * h + (std::uint8_t)c;
    return h & 0x7fffffffu;
}

// Noise and tones around -12 dBFS RMS, one second of it, played in a loop.
const std::vector<std::vector<float>>& testSignal()
{
    static const auto signal = []
    {
        std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t)sampleRate));
        std::mt19937 generator (5);
        std::normal_distribution<float> noise (0.0f, 0.15f);
        for (size_t c = 0; c < channels.size(); ++c)
            for (size_t i = 0; i < channels[c].size(); ++i)
                channels[c][i] = noise (generator) +
                                 0.2f * (float)std::sin (2.0 * M_PI * 220.0 * (double)i / sampleRate) +
                                 0.1f * (float)std::sin (2.0 * M_PI * 1760.0 * (double)(i + 100 * c) / sampleRate);
        return channels;
    }();
    return signal;
}

Bytes committedSession()
{
    std::ifstream file (MORVELT_SESSION_STATE, std::ios::binary);
    return Bytes (std::istreambuf_iterator<char> (file), {});
}

// Create, initialise and connect, set up for stereo at 48 kHz, and restore a saved session:
// what a DAW does for every instance of a project it opens.
std::unique_ptr<Instance> openAsInASession (const Bytes& session)
{
    auto instance = std::make_unique<Instance> (bundle());
    instance->start (sampleRate, 512, 2);
    if (!instance->setState (session))
        throw HostError ("the plug-in refused the committed session state");
    return instance;
}

//==============================================================================
// One stereo instance processing the signal block after block, from its input buffers into
// separate output buffers as most DAWs hand them.
struct Stream
{
    explicit Stream (const std::vector<ParameterChange>& setting) : instance (bundle())
    {
        instance.start (sampleRate, maxBlock, 2);
        instance.process (inputs (0), outputs(), 0, setting);
    }

    std::vector<const float*> inputs (size_t start) const
    {
        return { testSignal()[0].data() + start, testSignal()[1].data() + start };
    }

    std::vector<float*> outputs() { return { left.data(), right.data() }; }

    void processNext (int blockSize)
    {
        if (position + (size_t)blockSize > testSignal()[0].size())
            position = 0;
        instance.process (inputs (position), outputs(), blockSize);
        position += (size_t)blockSize;
    }

    Instance instance;
    std::vector<float> left = std::vector<float> (maxBlock), right = std::vector<float> (maxBlock);
    size_t position = 0;
};

std::vector<ParameterChange> settingFor (int curve, bool bypass)
{
    std::vector<ParameterChange> changes;
    for (const auto* id : { "type1", "type2" })
        changes.push_back ({ hostIdOf (id), curve / 4.0 });
    if (bypass)
        changes.push_back ({ bypassId, 1.0 });
    return changes;
}

void processing (benchmark::State& state)
{
    const auto blockSize = (int)state.range (0);
    Stream stream (settingFor ((int)state.range (1), state.range (2) != 0));

    for (auto _ : state)
        stream.processNext (blockSize);

    if (blockSize > 0)
    {
        const auto samplesPerIteration = 2.0 * blockSize;
        state.counters["ns_per_sample_channel"] = benchmark::Counter (
            samplesPerIteration * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        // The share of one core that real time at 48 kHz takes: seconds of work per second of audio.
        state.counters["percent_of_core"] = benchmark::Counter (
            blockSize / sampleRate * 1e-2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

void processingCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "block", "curve", "bypass" });
    for (const auto curve : { 0, 3 })
        for (const auto block : { 32, 64, 512, 2048 })
            benchmark->Args ({ block, curve, 0 });
}

// A block of 0 and of 1 sample: what the host and client pay per call whatever its length.
// With the bypass on the client does all its own work but hands the block to the framework's
// pass-through instead of processBlock, which shows how the cost divides between the two.
void fixedCostCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "block", "curve", "bypass" });
    for (const auto bypass : { 0, 1 })
        for (const auto block : { 0, 1 })
            benchmark->Args ({ block, 0, bypass });
}

void sessionLoad (benchmark::State& state)
{
    const auto count = (size_t)state.range (0);
    const auto session = committedSession();

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<Instance>> instances;
        for (size_t i = 0; i < count; ++i)
            instances.push_back (openAsInASession (session));

        state.PauseTiming();
        instances.clear();
        state.ResumeTiming();
    }
}

// Opens the editor in a window as a DAW does, lets the window show, and closes it again.
// Opening counts until the view is attached and shown; its painting follows on the message
// loop, which is given a moment before closing and not counted.
struct EditorTimes
{
    double openMilliseconds, closeMilliseconds;
};

double millisecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

EditorTimes openAndCloseEditor (juce::AudioPluginInstance& instance)
{
    std::unique_ptr<EditorWindow> window;
    const auto open = millisecondsOf ([&] { window = std::make_unique<EditorWindow> (instance); });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto close = millisecondsOf ([&] { window.reset(); });
    return { open, close };
}

void editorOpenAndClose (benchmark::State& state)
{
    const auto instance = loadThroughTheFramework (defaultBundlePath());
    openAndCloseEditor (*instance);
    double open = 0, close = 0;

    for (auto _ : state)
    {
        const auto times = openAndCloseEditor (*instance);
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

// The first of everything in a process happens once per process: loading the module, the
// first instance, the first editor. Each run of this program in its first-time mode prints
// those figures, one "name value" per line.
void printFirstTimeFigures()
{
    const auto session = committedSession();
    const auto before = residentKilobytes();

    std::cout << "module_load_ms " << millisecondsOf ([] { bundle(); }) << "\n";

    std::unique_ptr<Instance> first;
    std::cout << "first_instance_ms " << millisecondsOf ([&] { first = openAsInASession (session); }) << "\n";
    const auto withOne = residentKilobytes();

    std::vector<std::unique_ptr<Instance>> more;
    std::cout << "hundred_more_instances_ms "
              << millisecondsOf (
                     [&]
                     {
                         for (int i = 0; i < 100; ++i)
                             more.push_back (openAsInASession (session));
                     })
              << "\n"
              << "resident_before_module_mb " << before / 1024.0 << "\n"
              << "resident_with_one_instance_mb " << withOne / 1024.0 << "\n"
              << "resident_per_further_instance_kb " << (double)(residentKilobytes() - withOne) / 100.0 << "\n";
    more.clear();

    const auto instance = loadThroughTheFramework (defaultBundlePath());
    const auto firstEditor = openAndCloseEditor (*instance);
    std::cout << "first_editor_open_ms " << firstEditor.openMilliseconds << "\n"
              << "first_editor_close_ms " << firstEditor.closeMilliseconds << "\n";
}

// Runs this program in its first-time mode in fresh processes and prints each figure's median
// and range over the runs.
void printFirstTimeSpread (const char* self, int runs)
{
    std::map<std::string, std::vector<double>> figures;

    for (int run = 0; run < runs; ++run)
    {
        juce::ChildProcess child;
        if (!child.start (juce::StringArray{ self, "--first-time" }, juce::ChildProcess::wantStdOut))
            throw HostError ("cannot run the first-time measurement");

        for (const auto& line : juce::StringArray::fromLines (child.readAllProcessOutput()))
            if (line.containsChar (' '))
                figures[line.upToFirstOccurrenceOf (" ", false, false).toStdString()].push_back (
                    line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue());
    }

    std::cout << "First time in a process, median [min, max] over " << runs << " processes:\n";
    for (auto& [name, values] : figures)
    {
        std::sort (values.begin(), values.end());
        std::cout << "  " << juce::String (name).paddedRight (' ', 34) << juce::String (values[values.size() / 2], 2)
                  << "  [" << juce::String (values.front(), 2) << ", " << juce::String (values.back(), 2) << "]\n";
    }
}
} // namespace

BENCHMARK (processing)->Apply (processingCases);
BENCHMARK (processing)->Name ("blockFixedCost")->Apply (fixedCostCases);
BENCHMARK (sessionLoad)->Arg (1)->Arg (100)->ArgName ("instances")->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (editorOpenAndClose)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (20);

int main (int argc, char** argv)
{
    createWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI framework;

    if (argc > 1 && std::string_view (argv[1]) == "--first-time")
    {
        printFirstTimeFigures();
        return 0;
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    printFirstTimeSpread (argv[0], 5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
