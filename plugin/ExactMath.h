#pragma once

// Morvelt sounds the same, bit for bit, wherever it runs, so that a mix null-tests across
// machines and operating systems. Basic float arithmetic is the same everywhere (IEEE 754,
// SSE on x86-64, no contracted multiply-adds: see morvelt_exact_float_math), but the C
// libraries are not: MinGW-w64's fmaf is not correctly rounded, and its tanhf and powf
// differ from glibc's in the last bits. The sound path therefore takes these three functions
// from here, on every platform:
//
//   fma    correctly rounded, as the standard defines it: the FMA instruction where the build
//          may assume one, otherwise an exact emulation with double arithmetic;
//   tanh   the exact steps of glibc's tanhf and expm1f (glibc 2.36, the fdlibm algorithm),
//          giving glibc's answer on every float input;
//   pow10  10 to a float power by the exact steps of glibc's powf for the base 10 (glibc 2.36,
//          its implementation without FMA instructions; for the base 10 the variant glibc picks
//          on processors with FMA gives the same answer on every input), giving glibc's answer
//          on every input.
//
// morvelt-math-check compares them with the C library over every float input, and the tests
// keep a sample of edges, branch boundaries and inputs where other libraries differ.
//
// Every line of the two glibc algorithms is one IEEE operation in a fixed order, in
// round-to-nearest (which the framework never changes); compile this with contraction of
// multiply-adds off (or for a target without FMA), and without fast-math.

#include <cstdint>
#include <cstring>

namespace morvelt::math
{
namespace detail
{
template <typename To, typename From>
To bitCast (From value)
{
    static_assert (sizeof (To) == sizeof (From));
    To result;
    std::memcpy (&result, &value, sizeof result);
    return result;
}

inline std::uint32_t bitsOf (float value)
{
    return bitCast<std::uint32_t> (value);
}
inline float floatOf (std::uint32_t bits)
{
    return bitCast<float> (bits);
}
inline std::uint64_t bitsOf (double value)
{
    return bitCast<std::uint64_t> (value);
}
inline double doubleOf (std::uint64_t bits)
{
    return bitCast<double> (bits);
}

// Keeps the compiler from folding an expression whose result depends on the denormal mode it
// runs in, as glibc's barriers do.
inline float opaque (float value)
{
    volatile float held = value;
    return held;
}
} // namespace detail

//==============================================================================
// a × b + c with one rounding. The product of two floats is exact in a double; the sum is
// rounded to odd (an inexact result gets its last bit set), after which the one rounding to
// float is the correct rounding of the exact value, also into the subnormal range and under
// flush-to-zero, which judges tininess after rounding as the FMA instruction does.
inline float fmaEmulated (float a, float b, float c)
{
    const auto product = (double)a * (double)b;
    const auto addend = (double)c;
    auto sum = product + addend;

    // The sum's rounding error, exactly (Knuth's two-sum); NaN when an input is not finite.
    const auto addendPart = sum - product;
    const auto error = (product - (sum - addendPart)) + (addend - addendPart);

    if ((error > 0.0 || error < 0.0) && (detail::bitsOf (sum) & 1u) == 0)
    {
        const auto awayFromZero = (error > 0.0) == (sum > 0.0);
        sum = detail::doubleOf (awayFromZero ? detail::bitsOf (sum) + 1u : detail::bitsOf (sum) - 1u);
    }

    return (float)sum;
}

inline float fma (float a, float b, float c)
{
#if defined(__FMA__)
    return __builtin_fmaf (a, b, c);
#else
    return fmaEmulated (a, b, c);
#endif
}

//==============================================================================
namespace detail
{
// glibc's expm1f, step by step.
inline float expm1 (float x)
{
    constexpr float huge = 1.0e+30f, tiny = 1.0e-30f, one = 1.0f;
    constexpr float lnTwoHigh = 6.9313812256e-01f, lnTwoLow = 9.0580006145e-06f, inverseLnTwo = 1.4426950216e+00f;
    constexpr float overflowThreshold = 8.8721679688e+01f;
    constexpr float q1 = -3.3333335072e-02f, q2 = 1.5873016091e-03f, q3 = -7.9365076090e-05f, q4 = 4.0082177293e-06f,
                    q5 = -2.0109921195e-07f;

    float hi, lo, c = 0.0f, t;
    std::int32_t k;
    const auto signBit = bitsOf (x) & 0x80000000u;
    const auto magnitude = bitsOf (x) & 0x7fffffffu;

    if (magnitude >= 0x4195b844u) // |x| >= 27 ln 2
    {
        if (magnitude >= 0x42b17218u) // |x| >= 88.72...
        {
            if (magnitude > 0x7f800000u)
                return x + x;
            if (magnitude == 0x7f800000u)
                return signBit == 0 ? x : -1.0f;
            if (x > overflowThreshold)
                return huge * huge;
        }
        if (signBit != 0)
            return tiny - one;
    }

    if (magnitude > 0x3eb17218u) // |x| > ln 2 / 2
    {
        if (magnitude < 0x3f851592u) // and |x| < 3 ln 2 / 2
        {
            hi = signBit == 0 ? x - lnTwoHigh : x + lnTwoHigh;
            lo = signBit == 0 ? lnTwoLow : -lnTwoLow;
            k = signBit == 0 ? 1 : -1;
        }
        else
        {
            k = (std::int32_t) (inverseLnTwo * x + (signBit == 0 ? 0.5f : -0.5f));
            t = (float)k;
            hi = x - t * lnTwoHigh;
            lo = t * lnTwoLow;
        }
        x = hi - lo;
        c = (hi - x) - lo;
    }
    else if (magnitude < 0x33000000u) // |x| < 2^-25
    {
        t = huge + x;
        return x - (t - (huge + x));
    }
    else
    {
        k = 0;
    }

    const auto halfX = 0.5f * x;
    const auto halfXSquared = x * halfX;
    const auto r1 =
        one + halfXSquared * (q1 + halfXSquared * (q2 + halfXSquared * (q3 + halfXSquared * (q4 + halfXSquared * q5))));
    t = 3.0f - r1 * halfX;
    auto e = halfXSquared * ((r1 - t) / (6.0f - x * t));

    if (k == 0)
        return x - (x * e - halfXSquared);

    e = (x * (e - c) - c);
    e -= halfXSquared;

    if (k == -1)
        return 0.5f * (x - e) - 0.5f;

    if (k == 1)
        return x < -0.25f ? -2.0f * (e - (x + 0.5f)) : one + 2.0f * (x - e);

    const auto exponentStep = (std::uint32_t)k << 23; // adds k to a float's exponent
    float y;

    if (k <= -2 || k > 56)
    {
        y = one - (e - x);
        return floatOf (bitsOf (y) + exponentStep) - one;
    }

    if (k < 23)
    {
        t = floatOf (0x3f800000u - (0x1000000u >> k)); // 1 - 2^-k
        y = t - (e - x);
    }
    else
    {
        t = floatOf ((std::uint32_t) (0x7f - k) << 23); // 2^-k
        y = x - (e + t);
        y += one;
    }

    return floatOf (bitsOf (y) + exponentStep);
}
} // namespace detail

// glibc's tanhf, step by step.
inline float tanh (float x)
{
    constexpr float one = 1.0f, two = 2.0f, tiny = 1.0e-30f;
    const auto bits = detail::bitsOf (x);
    const auto magnitude = bits & 0x7fffffffu;
    const auto negative = (bits & 0x80000000u) != 0;
    float z;

    if (magnitude >= 0x7f800000u) // infinite or NaN
        return negative ? one / x - one : one / x + one;

    if (magnitude < 0x41b00000u) // |x| < 22
    {
        if (magnitude == 0)
            return x;
        if (magnitude < 0x24000000u) // |x| < 2^-55
            return x * (one + x);

        if (magnitude >= 0x3f800000u) // |x| >= 1
        {
            const auto t = detail::expm1 (two * detail::floatOf (magnitude));
            z = one - two / (t + two);
        }
        else
        {
            const auto t = detail::expm1 (-two * detail::floatOf (magnitude));
            z = -t / (t + two);
        }
    }
    else
    {
        z = one - tiny;
    }

    return negative ? -z : z;
}

//==============================================================================
namespace detail
{
// log2 (10) as glibc's powf computes it for its base: 10 = 2^3 × 1.25, and 1.25 lies in the
// thirteenth subinterval of its table, whose centre c gives log2 (1.25) = log2 (c) + a
// polynomial in 1.25 / c - 1.
inline double log2OfTen()
{
    constexpr double inverseCentre = 0x1.9c2d163a1aa2dp-1, log2OfCentre = 0x1.40645f0c6651cp-2;
    constexpr double a0 = 0x1.27616c9496e0bp-2, a1 = -0x1.71969a075c67ap-2, a2 = 0x1.ec70a6ca7baddp-2,
                     a3 = -0x1.7154748bef6c8p-1, a4 = 0x1.71547652ab82bp0;

    const auto r = 1.25 * inverseCentre - 1.0;
    const auto y0 = log2OfCentre + 3.0;
    const auto r2 = r * r;
    auto y = a0 * r + a1;
    const auto p = a2 * r + a3;
    const auto r4 = r2 * r2;
    auto q = a4 * r + y0;
    q = p * r2 + q;
    y = y * r4 + q;
    return y;
}

// glibc's exp2 step of powf: 2^x = 2^(k/32) × 2^r, the first factor from a table.
inline double exp2 (double x)
{
    static constexpr std::uint64_t table[32]{
        0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
        0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
        0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
        0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
        0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
        0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
        0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
    };
    constexpr double shift = 0x1.8p+52 / 32, c0 = 0x1.c6af84b912394p-5, c1 = 0x1.ebfce50fac4f3p-3,
                     c2 = 0x1.62e42ff0c52d6p-1;

    auto kd = x + shift;
    const auto ki = bitsOf (kd);
    kd -= shift;
    const auto r = x - kd;
    const auto s = doubleOf (table[ki % 32] + (ki << (52 - 5)));
    const auto z = c0 * r + c1;
    const auto r2 = r * r;
    auto y = c2 * r + 1.0;
    y = z * r2 + y;
    return y * s;
}
} // namespace detail

// 10^y, glibc's powf (10, y) step by step.
inline float pow10 (float y)
{
    const auto bits = detail::bitsOf (y);

    if (2u * bits - 1u >= 2u * 0x7f800000u - 1u) // zero, infinite or NaN
    {
        if (2u * bits == 0)
            return 1.0f;
        if (2u * bits > 2u * 0x7f800000u)
            return 10.0f + y;
        return (bits & 0x80000000u) != 0 ? 0.0f : y * y;
    }

    const auto yLog2OfTen = (double)y * detail::log2OfTen();

    if ((detail::bitsOf (yLog2OfTen) >> 47 & 0xffff) >= detail::bitsOf (126.0) >> 47) // |y log2 10| >= 126
    {
        if (yLog2OfTen > 0x1.fffffffd1d571p+6)
            return 0x1p97f * 0x1p97f; // overflow
        if (yLog2OfTen <= -150.0)
            return 0x1p-95f * 0x1p-95f; // underflow to zero
        if (yLog2OfTen < -149.0)
            return detail::opaque (0x1.4p-75f) * 0x1.4p-75f; // may round to the smallest subnormal
    }

    return (float)detail::exp2 (yLog2OfTen);
}
} // namespace morvelt::math
