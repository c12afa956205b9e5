#include "DriveChain.h"
#include "ExactMath.h"
#include "ExactVectorMath.h"
#include "FloatingPointUnit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>

namespace
{
namespace vector = morvelt::math::vector;

// The curves take one sample (float) or lanes of samples (vector::Floats) by the same steps.
float choose (bool condition, float a, float b)
{
    return condition ? a : b;
}
using vector::choose;

template <typename Value>
[[gnu::always_inline]] inline Value constant (float value)
{
    if constexpr (std::is_same_v<Value, float>)
        return value;
    else
        return vector::splat<Value> (value);
}

bool anyLane (bool condition)
{
    return condition;
}
using vector::anyLane;

float magnitudeOf (float x)
{
    return std::abs (x);
}

template <typename Floats>
[[gnu::always_inline]] inline Floats magnitudeOf (Floats x)
{
    return (Floats)((vector::BitsOf<Floats>)x & 0x7fffffffu);
}

template <typename Value>
[[gnu::always_inline]] inline Value limit (Value value, float low, float high)
{
    return choose (value < low, constant<Value> (low), choose (value > high, constant<Value> (high), value));
}

// Curve 5 stands for every index outside the list: the driven sample passes unshaped.
constexpr int numCurves = VantrelDriveChain::numCurves;
constexpr int unshaped = numCurves;

// Inlined, so that the loop with the FMA instruction gives the curves its encoding too.
template <int curve, typename Value>
[[gnu::always_inline]] inline Value shape (Value x)
{
    using morvelt::math::tanh;
    using vector::tanh;

    if constexpr (curve == 0)
        return limit (1.8f * x, -0.6f, 0.6f);
    else if constexpr (curve == 1)
    {
        // The negative half-wave needs no tanh, and a band's samples keep their sign for many
        // samples in a row.
        const auto positive = x > 0.0f;
        return choose (positive, anyLane (positive) ? tanh (1.2f * x) : x, limit (2.5f * x, -0.4f, 0.0f));
    }
    else if constexpr (curve == 2)
        return (x / (magnitudeOf (x) + 1.0f)) * 1.2f;
    else if constexpr (curve == 3)
        return tanh (8.0f * x) * 0.85f;
    else if constexpr (curve == 4)
        return limit (tanh (2.2f * x), -0.75f, 0.75f);
    else
        return x;
}

int curveSlot (int curveIndex)
{
    return curveIndex >= 0 && curveIndex < numCurves ? curveIndex : unshaped;
}

using Filter = VantrelDriveChain::Filter;

struct ChannelBands
{
    Filter* filter1;
    Filter* filter2;
    float lastOutput1 = 0.0f, lastOutput2 = 0.0f;
};

// A stereo pair runs through one loop: its four filters fill the four lanes of one vector.
constexpr int maxChannelsPerLoop = 2;
static_assert (2 * maxChannelsPerLoop <= VantrelBandFilterLanes::lanes);

// The filters run sample by sample, into buffers on the stack; the curves then take a run of
// samples a lane at a time, and the mix follows. A run is short enough to stay in the
// first-level cache.
constexpr int runLength = 64;

// The two ways to one correctly rounded multiply-add; the instruction's is inlined only into
// loops compiled for processors that have it, which also take the curves in wider lanes.
struct EmulatedFma
{
    static constexpr int lanes = 4;
    [[gnu::always_inline]] static float apply (float a, float b, float c)
    {
        return morvelt::math::fmaEmulated (a, b, c);
    }
};

struct FmaInstruction
{
    static constexpr int lanes = morvelt::fpu::fmaLoopLanes;
    [[gnu::always_inline]] static float apply (float a, float b, float c) { return __builtin_fmaf (a, b, c); }
};

template <typename Fma, int curve1, int curve2>
[[gnu::always_inline]] inline void shapeAndMix (float* run, int length, float* filtered1, float* filtered2,
                                                const VantrelBand& band1, const VantrelBand& band2, float gain)
{
    // The lanes past the run's end shape silence, which nothing reads.
    constexpr auto lanes = Fma::lanes;
    static_assert (runLength % lanes == 0);
    const auto lanesEnd = (length + lanes - 1) / lanes * lanes;
    std::fill (filtered1 + length, filtered1 + lanesEnd, 0.0f);
    std::fill (filtered2 + length, filtered2 + lanesEnd, 0.0f);

    for (auto i = 0; i < length; i += lanes)
    {
        vector::store (filtered1 + i, shape<curve1> (vector::load<lanes> (filtered1 + i) * band1.drive));
        vector::store (filtered2 + i, shape<curve2> (vector::load<lanes> (filtered2 + i) * band2.drive));
    }

    for (auto i = 0; i < length; ++i)
        run[i] = gain * Fma::apply (filtered2[i], band2.mix, Fma::apply (filtered1[i], band1.mix, run[i]));
}

template <typename Fma, int channels, int curve1, int curve2>
[[gnu::always_inline]] inline void runBands (float* const* samples, int numSamples, ChannelBands* bands,
                                             const VantrelBand& band1, const VantrelBand& band2, float gain)
{
    // Both bands of every channel side by side, one filter to a lane.
    Filter* laneFilters[(size_t)(2 * channels)];
    for (auto c = 0; c < channels; ++c)
    {
        laneFilters[2 * c] = bands[c].filter1;
        laneFilters[2 * c + 1] = bands[c].filter2;
    }
    VantrelBandFilterLanes filters (laneFilters, 2 * channels);

    for (auto start = 0; start < numSamples; start += runLength)
    {
        const auto length = std::min (runLength, numSamples - start);
        float filtered1[(size_t)channels][runLength], filtered2[(size_t)channels][runLength];

        for (auto i = 0; i < length; ++i)
        {
            VantrelBandFilterLanes::Floats dry{};
            for (auto c = 0; c < channels; ++c)
                dry[2 * c] = dry[2 * c + 1] = samples[c][start + i];

            const auto filtered = filters.processSample (dry);
            for (auto c = 0; c < channels; ++c)
            {
                filtered1[c][i] = filtered[2 * c];
                filtered2[c][i] = filtered[2 * c + 1];
            }
        }

        for (auto c = 0; c < channels; ++c)
        {
            bands[c].lastOutput1 = filtered1[c][length - 1];
            bands[c].lastOutput2 = filtered2[c][length - 1];
            shapeAndMix<Fma, curve1, curve2> (samples[c] + start, length, filtered1[c], filtered2[c], band1, band2,
                                              gain);
        }
    }
}

using BandLoop = void (*) (float* const*, int, ChannelBands*, const VantrelBand&, const VantrelBand&, float);

// Each loop is compiled for one channel and for a pair, for every pair of curves, so that the
// curve choice costs nothing per sample, and once for each way to the multiply-add.
struct LoopsWithFmaInstruction
{
    template <int channels, int curve1, int curve2>
    MORVELT_WITH_FMA_INSTRUCTION static void run (float* const* samples, int numSamples, ChannelBands* bands,
                                                  const VantrelBand& band1, const VantrelBand& band2, float gain)
    {
        runBands<FmaInstruction, channels, curve1, curve2> (samples, numSamples, bands, band1, band2, gain);
    }
};

struct LoopsWithEmulatedFma
{
    template <int channels, int curve1, int curve2>
    static void run (float* const* samples, int numSamples, ChannelBands* bands, const VantrelBand& band1,
                     const VantrelBand& band2, float gain)
    {
        runBands<EmulatedFma, channels, curve1, curve2> (samples, numSamples, bands, band1, band2, gain);
    }
};

template <typename Loops, int channels, int curve1, int... curves2>
constexpr std::array<BandLoop, sizeof...(curves2)> bandLoopsFor (std::integer_sequence<int, curves2...>)
{
    return { &Loops::template run<channels, curve1, curves2>... };
}

template <typename Loops, int channels, int... curves1>
constexpr auto bandLoopTable (std::integer_sequence<int, curves1...>)
{
    return std::array{ bandLoopsFor<Loops, channels, curves1> (std::make_integer_sequence<int, numCurves + 1>())... };
}

// By channel count (one or a pair), then by the two curves.
template <typename Loops>
constexpr std::array bandLoopsOf{ bandLoopTable<Loops, 1> (std::make_integer_sequence<int, numCurves + 1>()),
                                  bandLoopTable<Loops, 2> (std::make_integer_sequence<int, numCurves + 1>()) };
static_assert (bandLoopsOf<LoopsWithEmulatedFma>.size() == maxChannelsPerLoop);

// The choice is the processor's, the same for every instance; instances may be prepared on one
// thread while others process on another.
std::atomic<bool> fmaInstructionChosen{ false };
std::atomic<bool> emulationForced{ false };
} // namespace

void VantrelDriveChain::chooseLoop()
{
    fmaInstructionChosen = morvelt::fpu::hasFmaInstruction() && !emulationForced;
}

bool VantrelDriveChain::runsFmaInstruction()
{
    return fmaInstructionChosen;
}

void VantrelDriveChain::forceEmulatedFmaForTesting (bool forced)
{
    emulationForced = forced;
}

void VantrelDriveChain::process (float* const* channels, int numChannels, int numSamples, Filter* filters1,
                                 Filter* filters2, const VantrelBand& band1, const VantrelBand& band2, float gain)
{
    const auto& loops = fmaInstructionChosen.load (std::memory_order_relaxed) ? bandLoopsOf<LoopsWithFmaInstruction>
                                                                              : bandLoopsOf<LoopsWithEmulatedFma>;

    for (auto first = 0; first < numChannels; first += maxChannelsPerLoop)
    {
        const auto count = std::min (maxChannelsPerLoop, numChannels - first);
        ChannelBands bands[maxChannelsPerLoop];
        for (auto c = 0; c < count; ++c)
            bands[c] = { filters1 + first + c, filters2 + first + c };

        loops[(size_t)count - 1][(size_t)curveSlot (band1.curve)][(size_t)curveSlot (band2.curve)](
            channels + first, numSamples, bands, band1, band2, gain);

        for (auto c = 0; c < count; ++c)
        {
            if (!std::isfinite (bands[c].lastOutput1))
                bands[c].filter1->reset();

            if (!std::isfinite (bands[c].lastOutput2))
                bands[c].filter2->reset();
        }
    }
}

float VantrelDriveChain::applyDistortion (float sample, float drive, int curveIndex)
{
    const auto x = sample * drive;

    switch (curveSlot (curveIndex))
    {
        case 0:
            return shape<0> (x);
        case 1:
            return shape<1> (x);
        case 2:
            return shape<2> (x);
        case 3:
            return shape<3> (x);
        case 4:
            return shape<4> (x);
        default:
            return shape<unshaped> (x);
    }
}
