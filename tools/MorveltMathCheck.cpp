// morvelt-math-check: compares the sound path's own math (plugin/ExactMath.h) with this
// platform's C library over every float input, with and without flush-to-zero, and prints how
// many answers differ and what each costs. On Linux the C library is the reference the header
// reproduces, so every count must be 0; elsewhere the counts show how far the library strays.
// The vector tanh (plugin/ExactVectorMath.h) is compared with the scalar one, in every lane, as
// the loops of both kinds compile it; those counts must be 0 everywhere.

#include "ExactMath.h"
#include "ExactVectorMath.h"

#include <xmmintrin.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
using morvelt::math::detail::bitsOf;
using morvelt::math::detail::floatOf;

constexpr unsigned flushToZeroAndDenormalsAreZero = 0x8040;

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

constexpr std::uint32_t inputsPerRun = 1024;

// Every float input, split over the machine's cores; check takes a run of consecutive inputs.
void sweepAllInputs (const char* name, const std::function<void (std::uint32_t first, Sweep&)>& check, bool flushToZero)
{
    Sweep sweep;
    const auto threads = std::max (1u, std::thread::hardware_concurrency());
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;

    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back (
            [&, t]
            {
                if (flushToZero)
                    _mm_setcsr (_mm_getcsr() | flushToZeroAndDenormalsAreZero);

                for (std::uint64_t run = t; run < (std::uint64_t{ 1 } << 32) / inputsPerRun; run += threads)
                    check ((std::uint32_t) (run * inputsPerRun), sweep);
            });

    for (auto& worker : workers)
        worker.join();

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("%-22s %-14s all 2^32 inputs: %" PRIu64 " differ (%.4f %%), %.1f s on %u threads\n", name,
                 flushToZero ? "flush-to-zero" : "IEEE", sweep.differing.load(),
                 100.0 * (double)sweep.differing.load() / 4294967296.0, seconds, threads);
}

void sweepAgainstLibrary (const char* name, float (*ours) (float), float (*library) (float), bool flushToZero)
{
    const auto check = [=] (std::uint32_t first, Sweep& sweep)
    {
        for (auto bits = first; bits - first < inputsPerRun; ++bits)
        {
            const auto x = floatOf (bits);
            const auto a = ours (x), b = library (x);
            if (!sameAnswer (a, b))
                sweep.report (name, x, a, b);
        }
    };
    sweepAllInputs (name, check, flushToZero);
}

using VectorTanh = void (*) (const float*, float*);

void vectorTanh (const float* x, float* y)
{
    using namespace morvelt::math::vector;
    store (y, morvelt::math::vector::tanh (load (x)));
}

// As the loop with the FMA instruction compiles it.
__attribute__ ((target ("fma"))) void vectorTanhWithFma (const float* x, float* y)
{
    using namespace morvelt::math::vector;
    store (y, morvelt::math::vector::tanh (load (x)));
}

// The lanes take consecutive inputs, so that every input passes through every lane position.
void sweepVectorTanh (const char* name, VectorTanh ours, bool flushToZero)
{
    using morvelt::math::vector::lanes;
    const auto check = [=] (std::uint32_t first, Sweep& sweep)
    {
        for (auto bits = first; bits - first < inputsPerRun; bits += lanes)
        {
            float x[lanes], y[lanes];
            for (std::uint32_t lane = 0; lane < lanes; ++lane)
                x[lane] = floatOf (bits + lane);
            ours (x, y);
            for (std::uint32_t lane = 0; lane < lanes; ++lane)
                if (!sameAnswer (y[lane], morvelt::math::tanh (x[lane])))
                    sweep.report (name, x[lane], y[lane], morvelt::math::tanh (x[lane]));
        }
    };
    sweepAllInputs (name, check, flushToZero);
}

// Random triples, plus the cases where a product lands exactly on or next to a rounding
// boundary of the sum, where a double rounding goes wrong.
void checkFma (bool flushToZero)
{
    if (flushToZero)
        _mm_setcsr (_mm_getcsr() | flushToZeroAndDenormalsAreZero);

    Sweep sweep;
    std::mt19937 random (20240601);
    constexpr std::uint64_t count = std::uint64_t{ 1 } << 26;

    for (std::uint64_t i = 0; i < count; ++i)
    {
        // Arbitrary bit patterns, and triples whose addend nearly cancels the product.
        const auto a = floatOf (random()), b = floatOf (random());
        const auto c = (i & 1) != 0 ? floatOf (random()) : -a * b * floatOf (0x3f800000u + (random() & 0xffu));
        const auto ours = morvelt::math::fmaEmulated (a, b, c), library = std::fma (a, b, c);
        if (!sameAnswer (ours, library))
            sweep.report ("fma", a, ours, library);
    }

    _mm_setcsr (_mm_getcsr() & ~flushToZeroAndDenormalsAreZero);
    std::printf ("%-22s %-14s %" PRIu64 " random triples: %" PRIu64 " differ (%.4f %%)\n", "fma",
                 flushToZero ? "flush-to-zero" : "IEEE", count, sweep.differing.load(),
                 100.0 * (double)sweep.differing.load() / (double)count);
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
    const auto quick = argc > 1 && std::strcmp (argv[1], "--timing") == 0;

    if (!quick)
    {
        for (const auto flushToZero : { false, true })
        {
            sweepAgainstLibrary ("tanh", &morvelt::math::tanh, &libraryTanh, flushToZero);
            sweepAgainstLibrary ("pow10", &morvelt::math::pow10, &libraryPow10, flushToZero);
            sweepVectorTanh ("vector tanh", &vectorTanh, flushToZero);
            if (__builtin_cpu_supports ("fma"))
                sweepVectorTanh ("vector tanh, FMA loop", &vectorTanhWithFma, flushToZero);
            checkFma (flushToZero);
        }
    }

    // The range the sound path uses: a driven band sample, and the output gain in decibels / 20.
    timePerCall ("tanh, ours", &morvelt::math::tanh, -30.0f, 30.0f);
    timePerCall ("tanh, library", &libraryTanh, -30.0f, 30.0f);
    timePerCall ("pow10, ours", &morvelt::math::pow10, -1.2f, 0.6f);
    timePerCall ("pow10, library", &libraryPow10, -1.2f, 0.6f);
    return 0;
}
