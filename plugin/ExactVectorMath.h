#pragma once

// The drive curves of several samples at once. Each lane takes the very steps of the scalar
// functions in ExactMath.h: every branch of those becomes a choice between the results of both
// sides, each side computed with the same IEEE operations in the same order, so that a lane's
// answer is the scalar answer bit for bit. morvelt-math-check compares the vector tanh with the
// scalar one over every float input.
//
// Four lanes, the width every x86-64 processor has; compiled into a loop for processors with
// FMA, the same operations take the VEX encoding. Compile as ExactMath.h asks.

#include "ExactMath.h"

#include <cstdint>

namespace morvelt::math::vector
{
constexpr int lanes = 4;
using Floats = float __attribute__ ((vector_size (lanes * sizeof (float))));
using Ints = std::int32_t __attribute__ ((vector_size (lanes * sizeof (float))));
using Bits = std::uint32_t __attribute__ ((vector_size (lanes * sizeof (float))));

inline Floats splat (float value)
{
    return Floats{ value, value, value, value };
}

// Per lane: a where the mask is set, otherwise b.
inline Floats choose (Ints mask, Floats a, Floats b)
{
    return (Floats)(((Bits)mask & (Bits)a) | (~(Bits)mask & (Bits)b));
}

inline Ints choose (Ints mask, Ints a, Ints b)
{
    return (mask & a) | (~mask & b);
}

inline Floats load (const float* samples)
{
    Floats value;
    __builtin_memcpy (&value, samples, sizeof value);
    return value;
}

inline void store (float* samples, Floats value)
{
    __builtin_memcpy (samples, &value, sizeof value);
}

namespace detail
{
// glibc's expm1f for the arguments tanh gives it, in [2, 44] and in [-2, -2^-54]: the range
// reduction of every branch shares one form (k = 0 and k = ±1 subtract 0 and ±ln 2 exactly as
// the scalar steps do); k is 0, -1, -2 or -3 below zero, and 3 to 64 above.
[[gnu::always_inline]] inline Floats expm1OfTanhArgument (Floats x)
{
    constexpr float huge = 1.0e+30f, one = 1.0f;
    constexpr float lnTwoHigh = 6.9313812256e-01f, lnTwoLow = 9.0580006145e-06f, inverseLnTwo = 1.4426950216e+00f;
    constexpr float q1 = -3.3333335072e-02f, q2 = 1.5873016091e-03f, q3 = -7.9365076090e-05f, q4 = 4.0082177293e-06f,
                    q5 = -2.0109921195e-07f;

    const auto magnitude = (Bits)x & 0x7fffffffu;
    const auto negative = (Ints)x < 0;
    const auto ones = Ints{} + 1;

    const auto kRounded =
        __builtin_convertvector(inverseLnTwo * x + choose (negative, splat (-0.5f), splat (0.5f)), Ints);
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
    const auto farResult = (Floats)((Bits)(one - (eReduced - r)) + exponentStep) - one;
    const auto nearResult = (Floats)((Bits)((one - twoToMinusK) - (eReduced - r)) + exponentStep);
    auto midY = r - (eReduced + twoToMinusK);
    midY += one;
    const auto midResult = (Floats)((Bits)midY + exponentStep);
    const auto hugePlusX = huge + x;
    const auto tinyResult = x - (hugePlusX - (huge + x));

    auto result = choose (k < 23, nearResult, midResult);
    result = choose ((k <= -2) | (k > 56), farResult, result);
    result = choose (k == -1, 0.5f * (r - eReduced) - 0.5f, result);
    result = choose (k == 0, r - (r * e - halfRSquared), result);
    return choose ((Ints)(magnitude < 0x33000000u), tinyResult, result);
}
} // namespace detail

// glibc's tanhf in every lane.
[[gnu::always_inline]] inline Floats tanh (Floats x)
{
    constexpr float one = 1.0f, two = 2.0f, tiny = 1.0e-30f;
    const auto magnitude = (Bits)x & 0x7fffffffu;
    const auto negative = (Ints)x < 0;

    // Lanes the scalar steps do not take to expm1 give it a harmless argument instead.
    const auto takesExpm1 = (Ints)(magnitude >= 0x24000000u) & (Ints)(magnitude < 0x41b00000u);
    const auto absolute = choose (takesExpm1, (Floats)magnitude, splat (one));
    const auto atLeastOne = (Ints)(magnitude >= 0x3f800000u);
    const auto t = detail::expm1OfTanhArgument (choose (atLeastOne, two * absolute, -two * absolute));

    auto z = choose (atLeastOne, one - two / (t + two), -t / (t + two));
    z = choose ((Ints)(magnitude >= 0x41b00000u), splat (one - tiny), z);

    auto result = choose (negative, -z, z);
    result = choose ((Ints)(magnitude < 0x24000000u), x * (one + x), result);
    result = choose ((Ints)(magnitude == 0u), x, result);
    return choose ((Ints)(magnitude >= 0x7f800000u), choose (negative, one / x - one, one / x + one), result);
}
} // namespace morvelt::math::vector
