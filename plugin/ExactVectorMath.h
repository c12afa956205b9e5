#pragma once

// The drive curves of several samples at once. Each lane takes the very steps of the scalar
// functions in ExactMath.h: every branch of those becomes a choice between the results of both
// sides, each side computed with the same IEEE operations in the same order, so that a lane's
// answer is the scalar answer bit for bit, whatever the number of lanes. morvelt-math-check
// compares the vector tanh with the scalar one over every float input.
//
// Four lanes, the width every processor has, or eight where the loop is compiled for processors
// with AVX2; with FMA the same operations take the VEX encoding. Compile as ExactMath.h asks.
//
// A branch that no lane takes is skipped: a lane's answer never depends on the branches other
// lanes take, and a band's samples stay in one branch for many samples in a row.

#include "ExactMath.h"

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace morvelt::math::vector
{
// The compiler takes no vector size that depends on a template argument: one type per width.
template <int lanes>
struct Lanes;

template <>
struct Lanes<4>
{
    using Floats = float __attribute__ ((vector_size (16)));
    using Ints = std::int32_t __attribute__ ((vector_size (16)));
    using Bits = std::uint32_t __attribute__ ((vector_size (16)));
};

template <>
struct Lanes<8>
{
    using Floats = float __attribute__ ((vector_size (32)));
    using Ints = std::int32_t __attribute__ ((vector_size (32)));
    using Bits = std::uint32_t __attribute__ ((vector_size (32)));
};

template <int lanes>
using Floats = typename Lanes<lanes>::Floats;

// The lane count, the mask and the bit patterns that go with a vector of floats or of ints.
template <typename Vector>
constexpr int lanesOf = (int)(sizeof (Vector) / sizeof (float));
template <typename Vector>
using IntsOf = typename Lanes<lanesOf<Vector>>::Ints;
template <typename Vector>
using BitsOf = typename Lanes<lanesOf<Vector>>::Bits;

template <typename Floats>
[[gnu::always_inline]] inline Floats splat (float value)
{
    Floats result;
    for (int lane = 0; lane < lanesOf<Floats>; ++lane)
        result[lane] = value;
    return result;
}

// Per lane: a where the mask is set, otherwise b.
template <typename Vector>
[[gnu::always_inline]] inline Vector choose (IntsOf<Vector> mask, Vector a, Vector b)
{
    using Bits = BitsOf<Vector>;
    return (Vector)(((Bits)mask & (Bits)a) | (~(Bits)mask & (Bits)b));
}

[[gnu::always_inline]] inline bool anyLane (Lanes<4>::Ints mask)
{
#if defined(__x86_64__) || defined(_M_X64)
    return _mm_movemask_ps ((__m128)mask) != 0;
#else
    for (int lane = 0; lane < 4; ++lane)
        if (mask[lane] != 0)
            return true;
    return false;
#endif
}

[[gnu::always_inline]] inline bool anyLane (Lanes<8>::Ints mask)
{
    return anyLane (__builtin_shufflevector (mask, mask, 0, 1, 2, 3) |
                    __builtin_shufflevector (mask, mask, 4, 5, 6, 7));
}

// Per lane: the branch's value where the mask is set, otherwise the value so far; the branch is
// computed only when a lane takes it. Branches are lambdas inlined as always: a call would pass
// eight lanes to a function not compiled for AVX2.
template <typename Floats, typename Branch>
[[gnu::always_inline]] inline Floats overrideWhere (IntsOf<Floats> mask, Branch branch, Floats valueSoFar)
{
    return anyLane (mask) ? choose (mask, branch(), valueSoFar) : valueSoFar;
}

template <int lanes>
[[gnu::always_inline]] inline Floats<lanes> load (const float* samples)
{
    Floats<lanes> value;
    __builtin_memcpy (&value, samples, sizeof value);
    return value;
}

template <typename Floats>
[[gnu::always_inline]] inline void store (float* samples, Floats value)
{
    __builtin_memcpy (samples, &value, sizeof value);
}

namespace detail
{
// glibc's expm1f for the arguments tanh gives it, in [2, 44] and in [-2, -2^-54]: the range
// reduction of every branch shares one form (k = 0 and k = ±1 subtract 0 and ±ln 2 exactly as
// the scalar steps do); k is 0, -1, -2 or -3 below zero, and 3 to 64 above.
template <typename Floats>
[[gnu::always_inline]] inline Floats expm1OfTanhArgument (Floats x)
{
    using Ints = IntsOf<Floats>;
    using Bits = BitsOf<Floats>;
    constexpr float huge = 1.0e+30f, one = 1.0f;
    constexpr float lnTwoHigh = 6.9313812256e-01f, lnTwoLow = 9.0580006145e-06f, inverseLnTwo = 1.4426950216e+00f;
    constexpr float q1 = -3.3333335072e-02f, q2 = 1.5873016091e-03f, q3 = -7.9365076090e-05f, q4 = 4.0082177293e-06f,
                    q5 = -2.0109921195e-07f;

    const auto magnitude = (Bits)x & 0x7fffffffu;
    const auto negative = (Ints)x < 0;
    const auto ones = Ints{} + 1;

    const auto kRounded = __builtin_convertvector(
        inverseLnTwo * x + choose (negative, splat<Floats> (-0.5f), splat<Floats> (0.5f)), Ints);
    const auto kNearLnTwo = choose (negative, -ones, ones);
    const auto k = choose ((Ints)(magnitude > 0x3eb17218u),
                           choose ((Ints)(magnitude < 0x3f851592u), kNearLnTwo, kRounded), Ints{});

    const auto t = __builtin_convertvector(k, Floats);
    const auto hi = x - t * lnTwoHigh;
    const auto lo = t * lnTwoLow;
    const auto r = hi - lo;
    const auto c = (hi - r) - lo;

    const auto halfR = 0.5f * r;
    const auto halfRSquared = r * halfR;
    const auto r1 =
        one + halfRSquared * (q1 + halfRSquared * (q2 + halfRSquared * (q3 + halfRSquared * (q4 + halfRSquared * q5))));
    const auto t3 = 3.0f - r1 * halfR;
    const auto e = halfRSquared * ((r1 - t3) / (6.0f - r * t3));
    auto eReduced = (r * (e - c) - c);
    eReduced -= halfRSquared;

    const auto exponentStep = (Bits)k << 23;
    const auto twoToMinusK = (Floats)((Bits)(0x7f - k) << 23);
    const auto farResult = [&]() __attribute__ ((always_inline))
    {
        return (Floats)((Bits)(one - (eReduced - r)) + exponentStep) - one;
    };
    const auto nearResult = [&]() __attribute__ ((always_inline))
    {
        return (Floats)((Bits)((one - twoToMinusK) - (eReduced - r)) + exponentStep);
    };
    const auto midResult = [&]() __attribute__ ((always_inline))
    {
        auto midY = r - (eReduced + twoToMinusK);
        midY += one;
        return (Floats)((Bits)midY + exponentStep);
    };
    const auto tinyResult = [&]() __attribute__ ((always_inline))
    {
        const auto hugePlusX = huge + x;
        return x - (hugePlusX - (huge + x));
    };

    auto result = overrideWhere (k >= 23, midResult, Floats{});
    result = overrideWhere (k < 23, nearResult, result);
    result = overrideWhere ((k <= -2) | (k > 56), farResult, result);
    result = overrideWhere (
        k == -1, [&]() __attribute__ ((always_inline)) { return 0.5f * (r - eReduced) - 0.5f; }, result);
    result = overrideWhere (
        k == 0, [&]() __attribute__ ((always_inline)) { return r - (r * e - halfRSquared); }, result);
    return overrideWhere ((Ints)(magnitude < 0x33000000u), tinyResult, result);
}
} // namespace detail

// glibc's tanhf in every lane.
template <typename Floats>
[[gnu::always_inline]] inline Floats tanh (Floats x)
{
    using Ints = IntsOf<Floats>;
    using Bits = BitsOf<Floats>;
    constexpr float one = 1.0f, two = 2.0f, tiny = 1.0e-30f;
    const auto magnitude = (Bits)x & 0x7fffffffu;
    const auto negative = (Ints)x < 0;

    // Lanes the scalar steps do not take to expm1 give it a harmless argument instead.
    const auto takesExpm1 = (Ints)(magnitude >= 0x24000000u) & (Ints)(magnitude < 0x41b00000u);
    const auto atLeastOne = (Ints)(magnitude >= 0x3f800000u);
    const auto viaExpm1 = [&]() __attribute__ ((always_inline))
    {
        const auto absolute = choose (takesExpm1, (Floats)magnitude, splat<Floats> (one));
        const auto t = detail::expm1OfTanhArgument (choose (atLeastOne, two * absolute, -two * absolute));
        // Both sides divide by t + 2: one division serves them.
        const auto quotient = choose (atLeastOne, splat<Floats> (two), -t) / (t + two);
        return choose (atLeastOne, one - quotient, quotient);
    };

    auto z = overrideWhere (takesExpm1, viaExpm1, Floats{});
    z = choose ((Ints)(magnitude >= 0x41b00000u), splat<Floats> (one - tiny), z);

    auto result = choose (negative, -z, z);
    result = overrideWhere (
        (Ints)(magnitude < 0x24000000u), [&]() __attribute__ ((always_inline)) { return x * (one + x); }, result);
    result = choose ((Ints)(magnitude == 0u), x, result);
    return overrideWhere (
        (Ints)(magnitude >= 0x7f800000u),
        [&]() __attribute__ ((always_inline)) { return choose (negative, one / x - one, one / x + one); }, result);
}
} // namespace morvelt::math::vector
