#include "DriveChain.h"
#include "ExactMath.h"
#include "ExactVectorMath.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>
#include <xmmintrin.h>

namespace
{
namespace vector = morvelt::math::vector;

// The curves take one sample (float) or a lane of samples (vector::Floats) by the same steps.
float choose (bool condition, float a, float b)
{
    return condition ? a : b;
}
using vector::choose;

template <typename Value>
Value constant (float value)
{
    if constexpr (std::is_same_v<Value, float>)
        return value;
    else
        return vector::splat (value);
}

bool anyLane (bool condition)
{
    return condition;
}

bool anyLane (vector::Ints mask)
{
    return _mm_movemask_ps ((__m128)mask) != 0;
}

float magnitudeOf (float x)
{
    return std::abs (x);
}

vector::Floats magnitudeOf (vector::Floats x)
{
    return (vector::Floats) ((vector::Bits)x & 0x7fffffffu);
}

template <typename Value>
Value limit (Value value, float low, float high)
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
    Filter& filter1;
    Filter& filter2;
    float lastOutput1 = 0.0f, lastOutput2 = 0.0f;
};

// The filters run sample by sample, into buffers on the stack; the curves then take a run of
// samples a lane at a time, and the mix follows. A run is short enough to stay in the
// first-level cache.
constexpr int runLength = 64;
static_assert (runLength % vector::lanes == 0);

// The two ways to one correctly rounded multiply-add; the instruction's is inlined only into
// loops compiled for processors that have it.
struct EmulatedFma
{
    [[gnu::always_inline]] static float apply (float a, float b, float c)
    {
        return morvelt::math::fmaEmulated (a, b, c);
    }
};

struct FmaInstruction
{
    [[gnu::always_inline]] static float apply (float a, float b, float c) { return __builtin_fmaf (a, b, c); }
};

template <typename Fma, int curve1, int curve2>
[[gnu::always_inline]] inline void runBands (float* samples, int numSamples, ChannelBands& bands,
                                             const VantrelBand& band1, const VantrelBand& band2, float gain)
{
    for (auto start = 0; start < numSamples; start += runLength)
    {
        const auto length = std::min (runLength, numSamples - start);
        auto* run = samples + start;
        float filtered1[runLength], filtered2[runLength];

        for (auto i = 0; i < length; ++i)
        {
            filtered1[i] = bands.filter1.processSample (0, run[i]);
            filtered2[i] = bands.filter2.processSample (0, run[i]);
        }

        bands.lastOutput1 = filtered1[length - 1];
        bands.lastOutput2 = filtered2[length - 1];

        // The lanes past the run's end shape silence, which nothing reads.
        const auto lanesEnd = (length + vector::lanes - 1) / vector::lanes * vector::lanes;
        std::fill (filtered1 + length, filtered1 + lanesEnd, 0.0f);
        std::fill (filtered2 + length, filtered2 + lanesEnd, 0.0f);

        for (auto i = 0; i < length; i += vector::lanes)
        {
            vector::store (filtered1 + i, shape<curve1> (vector::load (filtered1 + i) * band1.drive));
            vector::store (filtered2 + i, shape<curve2> (vector::load (filtered2 + i) * band2.drive));
        }

        for (auto i = 0; i < length; ++i)
            run[i] = gain * Fma::apply (filtered2[i], band2.mix, Fma::apply (filtered1[i], band1.mix, run[i]));
    }
}

using BandLoop = void (*) (float*, int, ChannelBands&, const VantrelBand&, const VantrelBand&, float);

// Each loop is compiled once for every pair of curves, so that the curve choice costs nothing
// per sample, and once for each way to the multiply-add.
struct LoopsWithFmaInstruction
{
    template <int curve1, int curve2>
    __attribute__ ((target ("fma"))) static void run (float* samples, int numSamples, ChannelBands& bands,
                                                      const VantrelBand& band1, const VantrelBand& band2, float gain)
    {
        runBands<FmaInstruction, curve1, curve2> (samples, numSamples, bands, band1, band2, gain);
    }
};

struct LoopsWithEmulatedFma
{
    template <int curve1, int curve2>
    static void run (float* samples, int numSamples, ChannelBands& bands, const VantrelBand& band1,
                     const VantrelBand& band2, float gain)
    {
        runBands<EmulatedFma, curve1, curve2> (samples, numSamples, bands, band1, band2, gain);
    }
};

template <typename Loops, int curve1, int... curves2>
constexpr std::array<BandLoop, sizeof...(curves2)> bandLoopsFor (std::integer_sequence<int, curves2...>)
{
    return { &Loops::template run<curve1, curves2>... };
}

template <typename Loops, int... curves1>
constexpr auto bandLoopTable (std::integer_sequence<int, curves1...>)
{
    return std::array{ bandLoopsFor<Loops, curves1> (std::make_integer_sequence<int, numCurves + 1>())... };
}

template <typename Loops>
constexpr auto bandLoopsOf = bandLoopTable<Loops> (std::make_integer_sequence<int, numCurves + 1>());

// The choice is the processor's, the same for every instance; instances may be prepared on one
// thread while others process on another.
std::atomic<bool> fmaInstructionChosen{ false };
std::atomic<bool> emulationForced{ false };
} // namespace

void VantrelDriveChain::chooseLoop()
{
    __builtin_cpu_init();
    fmaInstructionChosen = __builtin_cpu_supports ("fma") && !emulationForced;
}

bool VantrelDriveChain::runsFmaInstruction()
{
    return fmaInstructionChosen;
}

void VantrelDriveChain::forceEmulatedFmaForTesting (bool forced)
{
    emulationForced = forced;
}

void VantrelDriveChain::processChannel (float* samples, int numSamples, Filter& filter1, Filter& filter2,
                                        const VantrelBand& band1, const VantrelBand& band2, float gain)
{
    const auto& loops = fmaInstructionChosen.load (std::memory_order_relaxed) ? bandLoopsOf<LoopsWithFmaInstruction>
                                                                              : bandLoopsOf<LoopsWithEmulatedFma>;
    ChannelBands bands{ filter1, filter2 };
    loops[(size_t)curveSlot (band1.curve)][(size_t)curveSlot (band2.curve)](samples, numSamples, bands, band1, band2,
                                                                            gain);

    if (!std::isfinite (bands.lastOutput1))
        filter1.reset();

    if (!std::isfinite (bands.lastOutput2))
        filter2.reset();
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
