// morvelt-math-check: compares the sound path's own math (plugin/ExactMath.h) with this
// platform's C library over every float input, with and without flush-to-zero, and prints how
// many answers differ and what each costs. On Linux on x86-64 the C library is the reference the
// header reproduces, so every count must be 0; elsewhere the counts show how far the library
// strays (glibc for 64-bit Arm too: it is compiled with fused multiply-adds, and its tanhf differs
// in the last bit on about one input in 30000). Every glibc's fmaf is correctly rounded.
// The vector tanh (plugin/ExactVectorMath.h) is compared with the scalar one, in every lane, as
// the loops of both kinds compile it; those counts must be 0 everywhere. It exits with 1 when a
// count that must be 0 is not.
//
//   morvelt-math-check               every input, then the costs
//   morvelt-math-check --timing      the costs alone
//   morvelt-math-check --vector      the vector tanh alone, every input, no costs (a test run's)
//   morvelt-math-check --stride N    every Nth input, no costs: under an emulator, where every
//                                    input would take days; an odd N below 2^23 reaches every
//                                    exponent with many mantissas

#include "ExactMath.h"
#include "ExactVectorMath.h"
#include "FloatingPointUnit.h"

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

namespace
{
using morvelt::math::detail::bitsOf;
using morvelt::math::detail::floatOf;

bool sameAnswer (float a, float b)
{
    return bitsOf (a) == bitsOf (b) || (std::isnan (a) && std::isnan (b));
}

struct Sweep
{
    std::atomic<std::uint64_t> differing{ 0 };
    std::mutex printing;
    int printed = 0;

    void report (const char* what, float x, float ours, float reference)
    {
        ++differing;
        const std::lock_guard<std::mutex> lock (printing);
        if (printed++ < 3)
            std::printf ("    %s(%a) [0x%08" PRIx32 "]: ours %a, reference %a\n", what, (double)x, bitsOf (x),
                         (double)ours, (double)reference);
    }
};

// ExactMath.h reproduces glibc's answers as glibc computes them on x86-64.
#if defined(__GLIBC__) && defined(__x86_64__)
constexpr bool libraryIsTheReference = true;
#else
constexpr bool libraryIsTheReference = false;
#endif

#if defined(__GLIBC__)
constexpr bool libraryFmaIsCorrectlyRounded = true;
#else
constexpr bool libraryFmaIsCorrectlyRounded = false;
#endif

// Which inputs a sweep takes, and whether a difference found fails the run.
struct Inputs
{
    std::uint32_t stride = 1;
    bool failed = false;

    std::uint64_t count() const { return ((std::uint64_t{ 1 } << 32) + stride - 1) / stride; }
    std::uint32_t bits (std::uint64_t index) const { return (std::uint32_t) (index * stride); }
};

Inputs swept;

constexpr std::uint64_t inputsPerRun = 1024;

// The inputs, split over the machine's cores; check takes a run of consecutive input indices.
void sweepAllInputs (const char* name,
                     const std::function<void (std::uint64_t first, std::uint64_t end, Sweep&)>& check,
                     bool flushToZero, bool mustAgree)
{
    Sweep sweep;
    const auto threads = std::max (1u, std::thread::hardware_concurrency());
    const auto started = std::chrono::steady_clock::now();
    const auto count = swept.count();
    std::vector<std::thread> workers;

    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back (
            [&, t]
            {
                const morvelt::fpu::ScopedFlushingDenormals flushing (flushToZero);
                for (auto first = t * inputsPerRun; first < count; first += threads * inputsPerRun)
                    check (first, std::min (first + inputsPerRun, count), sweep);
            });

    for (auto& worker : workers)
        worker.join();

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    char which[64] = "all 2^32 inputs";
    if (swept.stride != 1)
        std::snprintf (which, sizeof which, "1 in %" PRIu32 " of 2^32 inputs", swept.stride);
    std::printf ("%-22s %-14s %s: %" PRIu64 " differ (%.4f %%), %.1f s on %u threads\n", name,
                 flushToZero ? "flush-to-zero" : "IEEE", which, sweep.differing.load(),
                 100.0 * (double)sweep.differing.load() / (double)count, seconds, threads);
    swept.failed = swept.failed || (mustAgree && sweep.differing.load() != 0);
}

void sweepAgainstLibrary (const char* name, float (*ours) (float), float (*library) (float), bool flushToZero)
{
    const auto check = [=] (std::uint64_t first, std::uint64_t end, Sweep& sweep)
    {
        for (auto index = first; index < end; ++index)
        {
            const auto x = floatOf (swept.bits (index));
            const auto a = ours (x), b = library (x);
            if (!sameAnswer (a, b))
                sweep.report (name, x, a, b);
        }
    };
    sweepAllInputs (name, check, flushToZero, libraryIsTheReference);
}

using VectorTanh = void (*) (const float*, float*);

template <int lanes>
void vectorTanh (const float* x, float* y)
{
    using namespace morvelt::math::vector;
    store (y, morvelt::math::vector::tanh (load<lanes> (x)));
}

// As the loop with the FMA instruction compiles it, in its lanes.
MORVELT_WITH_FMA_INSTRUCTION void vectorTanhWithFma (const float* x, float* y)
{
    using namespace morvelt::math::vector;
    store (y, morvelt::math::vector::tanh (load<morvelt::fpu::fmaLoopLanes> (x)));
}

// The lanes take consecutive inputs, so that every input passes through every lane position.
template <std::uint32_t lanes>
void sweepVectorTanh (const char* name, VectorTanh ours, bool flushToZero)
{
    const auto check = [=] (std::uint64_t first, std::uint64_t end, Sweep& sweep)
    {
        for (auto index = first; index < end; index += lanes)
        {
            float x[lanes], y[lanes];
            for (std::uint64_t lane = 0; lane < lanes; ++lane)
                x[lane] = floatOf (swept.bits (std::min (index + lane, end - 1)));
            ours (x, y);
            for (std::uint32_t lane = 0; lane < lanes; ++lane)
                if (!sameAnswer (y[lane], morvelt::math::tanh (x[lane])))
                    sweep.report (name, x[lane], y[lane], morvelt::math::tanh (x[lane]));
        }
    };
    sweepAllInputs (name, check, flushToZero, true);
}

// Random triples, plus the cases where a product lands exactly on or next to a rounding
// boundary of the sum, where a double rounding goes wrong.
void checkFma (bool flushToZero)
{
    Sweep sweep;
    std::mt19937 random (20240601);
    const auto count = std::max (std::uint64_t{ 1 } << 16, (std::uint64_t{ 1 } << 26) / swept.stride);

    {
        const morvelt::fpu::ScopedFlushingDenormals flushing (flushToZero);

        for (std::uint64_t i = 0; i < count; ++i)
        {
            // Arbitrary bit patterns, and triples whose addend nearly cancels the product.
            const auto a = floatOf (random()), b = floatOf (random());
            const auto c = (i & 1) != 0 ? floatOf (random()) : -a * b * floatOf (0x3f800000u + (random() & 0xffu));
            const auto ours = morvelt::math::fmaEmulated (a, b, c), library = std::fma (a, b, c);
            if (!sameAnswer (ours, library))
                sweep.report ("fma", a, ours, library);
        }
    }

    std::printf ("%-22s %-14s %" PRIu64 " random triples: %" PRIu64 " differ (%.4f %%)\n", "fma",
                 flushToZero ? "flush-to-zero" : "IEEE", count, sweep.differing.load(),
                 100.0 * (double)sweep.differing.load() / (double)count);
    swept.failed = swept.failed || (libraryFmaIsCorrectlyRounded && sweep.differing.load() != 0);
}

void timePerCall (const char* name, float (*function) (float), float low, float high)
{
    constexpr int calls = 20'000'000;
    std::vector<float> inputs (4096);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> spread (low, high);
    for (auto& x : inputs)
        x = spread (random);

    volatile float sink = 0.0f;
    const auto started = std::chrono::steady_clock::now();
    float sum = 0.0f;
    for (int i = 0; i < calls; ++i)
        sum += function (inputs[(size_t)i & 4095u]);
    sink = sum;
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("%-22s %.2f ns per call\n", name, 1e9 * seconds / calls);
    (void)sink;
}

float libraryTanh (float x)
{
    return std::tanh (x);
}

float libraryPow10 (float x)
{
    return std::pow (10.0f, x);
}
} // namespace

int main (int argc, char** argv)
{
    const auto option = argc > 1 ? std::string_view (argv[1]) : std::string_view();
    if (option == "--stride" && argc > 2)
        swept.stride = (std::uint32_t)std::max (1ul, std::strtoul (argv[2], nullptr, 10));
    const auto sweeping = option != "--timing";
    const auto againstLibrary = option != "--vector";
    const auto timing = option.empty();

    if (sweeping)
    {
        for (const auto flushToZero : { false, true })
        {
            if (againstLibrary)
            {
                sweepAgainstLibrary ("tanh", &morvelt::math::tanh, &libraryTanh, flushToZero);
                sweepAgainstLibrary ("pow10", &morvelt::math::pow10, &libraryPow10, flushToZero);
            }
            sweepVectorTanh<4> ("vector tanh", &vectorTanh<4>, flushToZero);
            // Where the FMA instruction is an extension, the loop with it compiles the curves apart.
            if (morvelt::fpu::fmaIsAnExtension && morvelt::fpu::hasFmaInstruction())
                sweepVectorTanh<morvelt::fpu::fmaLoopLanes> ("vector tanh, FMA loop", &vectorTanhWithFma, flushToZero);
            if (againstLibrary)
                checkFma (flushToZero);
        }
    }

    if (timing)
    {
        // The range the sound path uses: a driven band sample, and the output gain in decibels / 20.
        timePerCall ("tanh, ours", &morvelt::math::tanh, -30.0f, 30.0f);
        timePerCall ("tanh, library", &libraryTanh, -30.0f, 30.0f);
        timePerCall ("pow10, ours", &morvelt::math::pow10, -1.2f, 0.6f);
        timePerCall ("pow10, library", &libraryPow10, -1.2f, 0.6f);
    }
    return swept.failed ? 1 : 0;
}
