// processBlock beside a plain loop doing the same arithmetic without any framework call, so
// that the cost of the framework and of the per-block parameter lookups shows as a ratio.
//
// Every iteration processes the next block of one fixed, realistic signal (noise and tones
// around -12 dBFS with peaks near 0 dBFS), so every curve is measured in all of its branches
// at the levels a user's audio reaches. processBlock works in place, so each of its blocks is
// first copied from that signal; restoreInput measures the copy alone, to be taken out.

#include "BandFilter.h"
#include "DriveChain.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <iostream>
#include <map>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numCurves = 5;
constexpr int signalLength = 1 << 16;

const char* const curveNames[numCurves]{ "Solid State", "Germanium", "Tube", "Fuzz", "Tube Screamer" };

// A mix of tones and noise, scaled to an RMS of -12 dBFS.
const juce::AudioBuffer<float>& testSignal()
{
    static const auto signal = []
    {
        juce::AudioBuffer<float> audio (2, signalLength);
        std::mt19937 generator (5);
        std::normal_distribution<float> noise (0.0f, 1.0f);
        const double tones[]{ 82.4, 220.0, 659.3, 1760.0, 4400.0 };

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < signalLength; ++i)
            {
                auto value = 0.6 * noise (generator);
                for (size_t k = 0; k < std::size (tones); ++k)
                    value += std::sin (2.0 * M_PI * tones[k] * (1.0 + 0.01 * c) * i / sampleRate) / (double)(k + 1);
                audio.setSample (c, i, (float)value);
            }

        audio.applyGain (0.25f / audio.getRMSLevel (0, 0, signalLength));
        return audio;
    }();
    return signal;
}

int nextBlockStart (int& position, int blockSize)
{
    if (position + blockSize > signalLength)
        position = 0;
    const auto start = position;
    position += blockSize;
    return start;
}

void reportPerSample (benchmark::State& state, int channels, int blockSize)
{
    state.counters["ns_per_sample_channel"] =
        benchmark::Counter ((double)channels * blockSize * 1e-9,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Case
{
    int channels, blockSize, curve;

    explicit Case (const benchmark::State& state)
        : channels ((int)state.range (0)), blockSize ((int)state.range (1)), curve ((int)state.range (2))
    {
    }
};

void restoreInput (juce::AudioBuffer<float>& buffer, int& position, int blockSize)
{
    const auto start = nextBlockStart (position, blockSize);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, testSignal(), c, start, blockSize);
    benchmark::DoNotOptimize (buffer.getReadPointer (0));
    benchmark::ClobberMemory();
}

// With the loop this processor chooses, or with the one that processors without FMA run.
template <bool emulatedFma>
void processBlock (benchmark::State& state)
{
    const Case benchmarkCase (state);

    VantrelDriveChain::forceEmulatedFmaForTesting (emulatedFma);
    VantrelAudioProcessor processor;
    const auto set = benchmarkCase.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.prepareToPlay (sampleRate, std::max (benchmarkCase.blockSize, 1));

    for (const auto* id : { "type1", "type2" })
        processor.apvts.getParameter (id)->setValueNotifyingHost ((float)benchmarkCase.curve / 4.0f);

    juce::AudioBuffer<float> buffer (benchmarkCase.channels, benchmarkCase.blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        restoreInput (buffer, position, benchmarkCase.blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    if (benchmarkCase.blockSize > 0)
        reportPerSample (state, benchmarkCase.channels, benchmarkCase.blockSize);
    VantrelDriveChain::forceEmulatedFmaForTesting (false);
}

void restoreInputOnly (benchmark::State& state)
{
    const Case benchmarkCase (state);
    juce::AudioBuffer<float> buffer (benchmarkCase.channels, benchmarkCase.blockSize);
    int position = 0;

    for (auto _ : state)
        restoreInput (buffer, position, benchmarkCase.blockSize);

    reportPerSample (state, benchmarkCase.channels, benchmarkCase.blockSize);
}

// The same chain by hand: state-variable band-pass, drive, curve, two fused mixes, gain.
struct PlainBand
{
    VantrelBandFilter filter;

    void set (float cutoff, float q)
    {
        filter.setCoefficients (VantrelBandFilter::Coefficients::of (sampleRate, cutoff, q));
    }
    float step (float x) { return filter.processSample (x); }
};

// The hand-written chain, with either our own band (state in registers) or the framework's
// filter (an out-of-line call per sample, state in memory) doing the filtering.
struct FrameworkBand
{
    juce::dsp::StateVariableTPTFilter<float> filter;

    FrameworkBand()
    {
        filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        filter.prepare ({ sampleRate, 4096, 1 });
    }

    void set (float cutoff, float q)
    {
        filter.setCutoffFrequency (cutoff);
        filter.setResonance (q);
    }

    float step (float x) { return filter.processSample (0, x); }
};

template <int curve>
float plainCurve (float x)
{
    if constexpr (curve == 0)
        return juce::jlimit (-0.6f, 0.6f, 1.8f * x);
    else if constexpr (curve == 1)
        return x > 0.0f ? std::tanh (1.2f * x) : juce::jlimit (-0.4f, 0.0f, 2.5f * x);
    else if constexpr (curve == 2)
        return x / (std::abs (x) + 1.0f) * 1.2f;
    else if constexpr (curve == 3)
        return std::tanh (8.0f * x) * 0.85f;
    else
        return juce::jlimit (-0.75f, 0.75f, std::tanh (2.2f * x));
}

template <typename Band, int curve>
void plainChannel (Band& band1, Band& band2, const float* in, float* out, int numSamples)
{
    const float drive = 5.0f, mix = 0.7f;
    const auto gain = std::pow (10.0f, 0.05f * 0.0f);
    band1.set (400.0f, 1.0f);
    band2.set (3000.0f, 1.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto dry = in[i];
        const auto c1 = plainCurve<curve> (band1.step (dry) * drive);
        const auto c2 = plainCurve<curve> (band2.step (dry) * drive);
        out[i] = gain * std::fma (c2, mix, std::fma (c1, mix, dry));
    }
}

// Reads the signal and writes an output buffer, so it needs no copy to start each block afresh.
// The curve is chosen once per block, as processBlock chooses it.
template <typename Band>
void plainLoop (benchmark::State& state)
{
    const Case benchmarkCase (state);
    using ChannelLoop = void (*) (Band&, Band&, const float*, float*, int);
    const ChannelLoop loops[numCurves]{ plainChannel<Band, 0>, plainChannel<Band, 1>, plainChannel<Band, 2>,
                                        plainChannel<Band, 3>, plainChannel<Band, 4> };
    const auto loop = loops[benchmarkCase.curve];

    std::vector<Band> bands1 ((size_t)benchmarkCase.channels), bands2 ((size_t)benchmarkCase.channels);
    juce::AudioBuffer<float> output (benchmarkCase.channels, benchmarkCase.blockSize);
    int position = 0;

    for (auto _ : state)
    {
        const auto start = nextBlockStart (position, benchmarkCase.blockSize);

        for (int c = 0; c < benchmarkCase.channels; ++c)
            loop (bands1[(size_t)c], bands2[(size_t)c], testSignal().getReadPointer (c, start),
                  output.getWritePointer (c), benchmarkCase.blockSize);

        benchmark::DoNotOptimize (output.getReadPointer (0));
    }

    reportPerSample (state, benchmarkCase.channels, benchmarkCase.blockSize);
}

// What looking the eleven parameters up by their string IDs would cost each block; processBlock
// takes their pointers once instead (processBlockFixedCost shows what a block costs now).
void parameterLookups (benchmark::State& state)
{
    VantrelAudioProcessor processor;
    auto& tree = processor.apvts;

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const auto* id : { "freq1", "q1", "drive1", "mix1", "freq2", "q2", "drive2", "mix2", "outputGain" })
            sum += tree.getRawParameterValue (id)->load();
        for (const auto* id : { "type1", "type2" })
            sum += (float)dynamic_cast<juce::AudioParameterChoice&> (*tree.getParameter (id)).getIndex();
        benchmark::DoNotOptimize (sum);
    }
}

const int perSampleBlocks[]{ 32, 64, 512, 2048 };

void perSampleCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "channels", "block", "curve" });
    for (int curve = 0; curve < numCurves; ++curve)
        for (const auto block : perSampleBlocks)
            benchmark->Args ({ 2, block, curve });
}

void copyCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "channels", "block", "curve" });
    for (const auto block : perSampleBlocks)
        benchmark->Args ({ 2, block, 0 });
    benchmark->Args ({ 2, 1, 0 });
}

void fixedCostCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "channels", "block", "curve" });
    for (const auto block : { 0, 1 })
        benchmark->Args ({ 2, block, 0 });
}

//==============================================================================
// How often the driven bands of the signal reach each curve's branches: a benchmark over a
// signal that never saturates a curve would measure a different plug-in than users run.
void printSignalCoverage()
{
    const auto& signal = testSignal();
    std::cout << "Signal: stereo, RMS " << juce::Decibels::gainToDecibels (signal.getRMSLevel (0, 0, signalLength))
              << " dBFS, peak " << juce::Decibels::gainToDecibels (signal.getMagnitude (0, signalLength))
              << " dBFS; driven band samples (drive 5, Q 1) in each region:\n";

    struct Region
    {
        const char* name;
        bool (*contains) (float);
    };
    const Region regions[]{
        { "|x| < 1/3 (Solid State linear)", [] (float x) { return std::abs (x) < 1.0f / 3.0f; } },
        { "|x| >= 1/3 (Solid State limited)", [] (float x) { return std::abs (x) >= 1.0f / 3.0f; } },
        { "x < -0.16 (Germanium limited)", [] (float x) { return x < -0.16f; } },
        { "|8x| >= 1 (Fuzz, tanh's upper branch)", [] (float x) { return std::abs (8.0f * x) >= 1.0f; } },
        { "|x| > 0.44 (Tube Screamer limited)", [] (float x) { return std::abs (x) > 0.44f; } },
    };

    for (const auto& [frequency, band] : { std::pair{ 400.0f, "band 1" }, std::pair{ 3000.0f, "band 2" } })
    {
        PlainBand filter;
        filter.set (frequency, 1.0f);
        std::map<const char*, int> counts;

        for (int i = 0; i < signalLength; ++i)
        {
            const auto x = filter.step (signal.getSample (0, i)) * 5.0f;
            for (const auto& region : regions)
                counts[region.name] += region.contains (x) ? 1 : 0;
        }

        for (const auto& region : regions)
            std::cout << "  " << band << ", " << region.name << ": "
                      << juce::String (100.0 * counts[region.name] / signalLength, 1) << " %\n";
    }
}

//==============================================================================
// Collects every result so that the ratio of processBlock to the plain loop can be printed
// per curve and block size once all have run.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                if (const auto counter = run.counters.find ("ns_per_sample_channel"); counter != run.counters.end())
                    results[run.run_name.function_name + "/" + run.run_name.args] = counter->second.value;
    }

    void printRatios() const
    {
        std::cout << "\nns per sample and channel, stereo at 48 kHz (copy of the input taken out of processBlock):\n"
                  << "curve          block  processBlock  plainLoop  ratio  plain+frameworkFilter  ratio"
                     "  emulatedFma  ratio\n";

        for (int curve = 0; curve < numCurves; ++curve)
            for (const auto block : perSampleBlocks)
            {
                const auto args = "channels:2/block:" + std::to_string (block) + "/curve:";
                const auto copy = find ("restoreInputOnly/" + args + "0");
                const auto process = find ("processBlock/" + args + std::to_string (curve)) - copy;
                const auto plain = find ("plainLoop/" + args + std::to_string (curve));
                const auto framework = find ("plainLoopWithFrameworkFilter/" + args + std::to_string (curve));
                const auto emulated = find ("processBlockWithEmulatedFma/" + args + std::to_string (curve)) - copy;
                std::cout << juce::String (curveNames[curve]).paddedRight (' ', 14)
                          << juce::String (block).paddedLeft (' ', 6) << juce::String (process, 1).paddedLeft (' ', 14)
                          << juce::String (plain, 1).paddedLeft (' ', 11)
                          << juce::String (process / plain, 2).paddedLeft (' ', 7)
                          << juce::String (framework, 1).paddedLeft (' ', 23)
                          << juce::String (process / framework, 2).paddedLeft (' ', 7)
                          << juce::String (emulated, 1).paddedLeft (' ', 13)
                          << juce::String (emulated / plain, 2).paddedLeft (' ', 7) << "\n";
            }
    }

private:
    double find (const std::string& name) const
    {
        const auto result = results.find (name);
        return result != results.end() ? result->second : std::nan ("");
    }

    std::map<std::string, double> results;
};
} // namespace

BENCHMARK (processBlock<false>)->Name ("processBlock")->Apply (perSampleCases);
BENCHMARK (processBlock<true>)->Name ("processBlockWithEmulatedFma")->Apply (perSampleCases);
BENCHMARK (restoreInputOnly)->Apply (copyCases);
BENCHMARK (plainLoop<PlainBand>)->Name ("plainLoop")->Apply (perSampleCases);
BENCHMARK (plainLoop<FrameworkBand>)->Name ("plainLoopWithFrameworkFilter")->Apply (perSampleCases);
BENCHMARK (processBlock<false>)->Name ("processBlockFixedCost")->Apply (fixedCostCases);
BENCHMARK (parameterLookups);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    printSignalCoverage();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
