// processBlock beside a plain loop doing the same arithmetic without any framework call,
// so that the cost of the framework and of the per-block parameter lookups shows as a ratio.

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int fuzz = 3;

void fillWithSignal (juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.5f * std::sin (0.013f * (float)i + (float)c));
}

void reportPerSample (benchmark::State& state, int channels, int blockSize)
{
    state.counters["ns_per_sample_channel"] =
        benchmark::Counter ((double)channels * blockSize * 1e-9,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void processBlock (benchmark::State& state)
{
    const auto channels = (int)state.range (0);
    const auto blockSize = (int)state.range (1);
    const auto curve = (int)state.range (2);

    VantrelAudioProcessor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.prepareToPlay (sampleRate, std::max (blockSize, 1));

    for (const auto* id : { "type1", "type2" })
        processor.apvts.getParameter (id)->setValueNotifyingHost ((float)curve / 4.0f);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    fillWithSignal (buffer);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerSample (state, channels, blockSize);
}

// The same chain by hand: state-variable band-pass, drive, curve, two fused mixes, gain.
struct PlainBand
{
    float g = 0, h = 0, r2 = 0, s1 = 0, s2 = 0;

    void set (float cutoff, float q)
    {
        g = (float)std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
        r2 = (float)(1.0 / q);
        h = (float)(1.0 / (1.0 + r2 * g + g * g));
    }

    float step (float x)
    {
        const auto hp = h * (x - s1 * (g + r2) - s2);
        const auto bp = hp * g + s1;
        s1 = hp * g + bp;
        const auto lp = bp * g + s2;
        s2 = bp * g + lp;
        return bp;
    }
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

template <typename Band>
void plainLoop (benchmark::State& state)
{
    const auto channels = (int)state.range (0);
    const auto blockSize = (int)state.range (1);
    const auto curve = (int)state.range (2);

    std::vector<Band> bands1 ((size_t)channels), bands2 ((size_t)channels);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    fillWithSignal (buffer);
    const float drive = 5.0f, mix = 0.7f;

    for (auto _ : state)
    {
        const auto gain = std::pow (10.0f, 0.05f * 0.0f);

        for (int c = 0; c < channels; ++c)
        {
            auto& band1 = bands1[(size_t)c];
            auto& band2 = bands2[(size_t)c];
            band1.set (400.0f, 1.0f);
            band2.set (3000.0f, 1.0f);
            auto* samples = buffer.getWritePointer (c);

            for (int i = 0; i < blockSize; ++i)
            {
                const auto dry = samples[i];
                const auto x1 = band1.step (dry) * drive;
                const auto x2 = band2.step (dry) * drive;
                const auto c1 = curve == fuzz ? std::tanh (8.0f * x1) * 0.85f : juce::jlimit (-0.6f, 0.6f, 1.8f * x1);
                const auto c2 = curve == fuzz ? std::tanh (8.0f * x2) * 0.85f : juce::jlimit (-0.6f, 0.6f, 1.8f * x2);
                samples[i] = gain * std::fma (c2, mix, std::fma (c1, mix, dry));
            }
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerSample (state, channels, blockSize);
}

// What one block's parameter snapshot costs alone: eleven lookups by string ID.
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

void perSampleCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "channels", "block", "curve" });
    for (const auto curve : { 0, fuzz })
        for (const auto channels : { 1, 2 })
            for (const auto block : { 32, 128, 512, 2048 })
                benchmark->Args ({ channels, block, curve });
}

void fixedCostCases (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "channels", "block", "curve" });
    for (const auto block : { 0, 1 })
        benchmark->Args ({ 2, block, 0 });
}
} // namespace

BENCHMARK (processBlock)->Apply (perSampleCases);
BENCHMARK (plainLoop<PlainBand>)->Name ("plainLoop")->Apply (perSampleCases);
BENCHMARK (plainLoop<FrameworkBand>)->Name ("plainLoopWithFrameworkFilter")->Apply (perSampleCases);
BENCHMARK (processBlock)->Name ("processBlockFixedCost")->Apply (fixedCostCases);
BENCHMARK (parameterLookups);

BENCHMARK_MAIN();
