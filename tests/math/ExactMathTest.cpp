// The sound path's own math (ExactMath.h) must give glibc's answers on every platform. The
// whole input range is swept by morvelt-math-check; these tests keep a sample of what matters:
// the edges, every branch boundary of the algorithms, the inputs the sound path uses, and inputs
// on which other C libraries answer differently (MinGW-w64's tanhf, powf and fmaf).

#include "ExactMath.h"
#include "FloatingPointUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using morvelt::math::detail::bitsOf;
using morvelt::math::detail::floatOf;

struct Answer
{
    std::uint32_t input, expected;
};

// Inputs and glibc's (2.36, x86-64) answers, as float bit patterns. The last fourteen tanh
// inputs are ones where MinGW-w64's tanhf answers otherwise.
const Answer tanhAnswers[]{
    { 0x00000000, 0x00000000 }, { 0x80000000, 0x80000000 }, { 0x00000001, 0x00000001 }, { 0x807fffff, 0x807fffff },
    { 0x00800000, 0x00800000 }, { 0x7f7fffff, 0x3f800000 }, { 0xff7fffff, 0xbf800000 }, { 0x7f800000, 0x3f800000 },
    { 0xff800000, 0xbf800000 }, { 0x24000000, 0x24000000 }, { 0x23ffffff, 0x23ffffff }, { 0xa4000000, 0xa4000000 },
    { 0x3f800000, 0x3f42f7d6 }, { 0x3f7fffff, 0x3f42f7d5 }, { 0xbf800000, 0xbf42f7d6 }, { 0x41b00000, 0x3f800000 },
    { 0x41afffff, 0x3f800000 }, { 0xc1afffff, 0xbf800000 }, { 0x3e317218, 0x3e2fb0cd }, { 0x3e317219, 0x3e2fb0cd },
    { 0x3f051592, 0x3ef486f8 }, { 0x3f051591, 0x3ef486f8 }, { 0x4115b844, 0x3f800000 }, { 0x4115b843, 0x3f800000 },
    { 0x32800000, 0x32800000 }, { 0x327fffff, 0x327fffff }, { 0x40f9999a, 0x3f7ffffa }, { 0x419ca3d7, 0x3f800000 },
    { 0x419ccccd, 0x3f800000 }, { 0x3df5c28f, 0x3df4964d }, { 0x3f4ccccd, 0x3f29fe50 }, { 0xbf4ccccd, 0xbf29fe50 },
    { 0x3fe147ae, 0x3f7147e0 }, { 0xc08ccccd, 0xbf7fec3f }, { 0x33000001, 0x33000002 }, { 0x34f62cae, 0x34f62caf },
    { 0x37c1caf0, 0x37c1caf1 }, { 0x3a1f8d27, 0x3a1f8d25 }, { 0x3be8ddff, 0x3be8dcff }, { 0x3da3ba39, 0x3da36129 },
    { 0x3ef55477, 0x3ee421d8 }, { 0xb3c2df09, 0xb3c2df0a }, { 0xb61a61cb, 0xb61a61cc }, { 0xb8e437b8, 0xb8e437b9 },
    { 0xbada1dcc, 0xbada1dbe }, { 0xbca1bb5e, 0xbca1b5fe }, { 0xbe3fc961, 0xbe3d933c }, { 0xbf6595b4, 0xbf36f973 },
};

// 10^y: zeros, infinities, the overflow and underflow thresholds, the output gain's ends, the
// golden render's -4.5 dB, and two inputs where MinGW-w64's powf answers otherwise (the second is
// the output gain step -2.3 dB).
const Answer pow10Answers[]{
    { 0x00000000, 0x3f800000 }, { 0x80000000, 0x3f800000 }, { 0x00000001, 0x3f800000 }, { 0x80000001, 0x3f800000 },
    { 0x7f800000, 0x7f800000 }, { 0xff800000, 0x00000000 }, { 0x3f800000, 0x41200000 }, { 0xbf800000, 0x3dcccccd },
    { 0x421a0000, 0x7f6de741 }, { 0x421a1eb8, 0x7f7eead4 }, { 0x421a3333, 0x7f800000 }, { 0xc217999a, 0x00891598 },
    { 0xc217b852, 0x007fef57 }, { 0xc2336666, 0x00000001 }, { 0xc233999a, 0x00000001 }, { 0xc2346666, 0x00000001 },
    { 0xc234cccd, 0x00000000 }, { 0xc2700000, 0x00000000 }, { 0x35b1311f, 0x3f80001a }, { 0xbdeb851a, 0x3f4471cf },
    { 0xbe666667, 0x3f187d50 }, { 0xbf99999a, 0x3d813855 }, { 0x3f19999a, 0x407ec9e2 }, { 0xbe99999a, 0x3f004dce },
    { 0x3e99999a, 0x3fff64c2 },
};

struct FmaCase
{
    const char* name;
    std::uint32_t a, b, c, expected;
};

// Products that land exactly on a float rounding boundary, where rounding twice (to double,
// then to float) goes wrong, and the special values.
const FmaCase fmaCases[]{
    // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24, halfway between two floats; the addend decides.
    { "halfway, a tiny addend above", 0x3f800800, 0x3f800800, 0x21800000, 0x3f801001 },
    { "halfway, a tiny addend below", 0x3f800800, 0x3f800800, 0xa1800000, 0x3f801000 },
    { "halfway, no addend: to even", 0x3f800800, 0x3f800800, 0x00000000, 0x3f801000 },
    // (1 + 2^-23)^2 - (1 + 2^-22) leaves the product's lowest bit, 2^-46, exactly.
    { "cancellation keeps the product's last bit", 0x3f800001, 0x3f800001, 0xbf800002, 0x28800000 },
    { "subnormal product", 0x0d800000, 0x31c00000, 0x00000000, 0x00300000 },
    { "overflow", 0x7f7fffff, 0x40000000, 0x00000000, 0x7f800000 },
    { "overflowing product, finite sum", 0x7f7fffff, 0x40000000, 0xff7fffff, 0x7f7fffff },
    { "infinite addend", 0x3f800000, 0x3f800000, 0x7f800000, 0x7f800000 },
    { "exact zero is positive", 0x3f800000, 0x3f800000, 0xbf800000, 0x00000000 },
    { "negative zeros stay negative", 0xbf800000, 0x00000000, 0x80000000, 0x80000000 },
};

bool sameAnswer (float a, float b)
{
    return bitsOf (a) == bitsOf (b) || (std::isnan (a) && std::isnan (b));
}
} // namespace

TEST (ExactMath, TanhGivesGlibcsAnswers)
{
    for (const auto& answer : tanhAnswers)
        EXPECT_EQ (bitsOf (morvelt::math::tanh (floatOf (answer.input))), answer.expected)
            << std::hex << "tanh of 0x" << answer.input;
}

TEST (ExactMath, Pow10GivesGlibcsAnswers)
{
    for (const auto& answer : pow10Answers)
        EXPECT_EQ (bitsOf (morvelt::math::pow10 (floatOf (answer.input))), answer.expected)
            << std::hex << "10^y for y = 0x" << answer.input;
}

TEST (ExactMath, FmaRoundsOnce)
{
    for (const auto& c : fmaCases)
        EXPECT_EQ (bitsOf (morvelt::math::fma (floatOf (c.a), floatOf (c.b), floatOf (c.c))), c.expected) << c.name;

    EXPECT_TRUE (std::isnan (morvelt::math::fma (INFINITY, 0.0f, 1.0f)));
    EXPECT_TRUE (std::isnan (morvelt::math::fma (INFINITY, 1.0f, -INFINITY)));
    EXPECT_TRUE (std::isnan (morvelt::math::fma (NAN, 1.0f, 1.0f)));
}

// The exact-maths flags keep the compiler from fusing a multiply and an add on its own, which
// GCC does by default for C++ wherever every processor has the instruction (64-bit Arm).
TEST (ExactMath, MultiplyAndAddRoundEachOnItsOwn)
{
    // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 rounds to 1 + 2^-11 (halfway, to even); subtracting that
    // leaves 0, where one fused rounding would keep 2^-24.
    volatile float a = floatOf (0x3f800800), b = floatOf (0x3f800800), c = floatOf (0xbf801000);
    const float product = a * b;
    EXPECT_EQ (bitsOf (a * b + c), 0x00000000u);
    EXPECT_EQ (bitsOf (product + c), 0x00000000u);
}

TEST (ExactMath, NaNsStayNaNs)
{
    EXPECT_TRUE (std::isnan (morvelt::math::tanh (NAN)));
    EXPECT_TRUE (std::isnan (morvelt::math::pow10 (NAN)));
}

// The emulated fma against the FMA instruction, which rounds correctly by definition, with and
// without denormal flushing.
MORVELT_WITH_FMA_INSTRUCTION float fmaInstruction (float a, float b, float c)
{
    return __builtin_fmaf (a, b, c);
}

TEST (ExactMath, EmulatedFmaMatchesTheFmaInstruction)
{
    if (!morvelt::fpu::hasFmaInstruction())
        GTEST_SKIP() << "this processor has no FMA instruction to compare with";

    for (const auto flush : { false, true })
    {
        const morvelt::fpu::ScopedFlushingDenormals flushing (flush);
        std::mt19937 random (flush ? 2u : 1u);

        for (const auto& c : fmaCases)
            EXPECT_TRUE (sameAnswer (morvelt::math::fmaEmulated (floatOf (c.a), floatOf (c.b), floatOf (c.c)),
                                     fmaInstruction (floatOf (c.a), floatOf (c.b), floatOf (c.c))))
                << c.name;

        int differing = 0;
        for (int i = 0; i < 2'000'000; ++i)
        {
            const auto a = floatOf (random()), b = floatOf (random());
            const auto c = (i & 1) != 0 ? floatOf (random()) : -(a * b) * floatOf (0x3f800000u + (random() & 0xffu));
            differing += sameAnswer (morvelt::math::fmaEmulated (a, b, c), fmaInstruction (a, b, c)) ? 0 : 1;
        }
        EXPECT_EQ (differing, 0) << (flush ? "flushing denormals" : "IEEE");
    }
}

#if defined(__GLIBC__) && defined(__x86_64__)
// The tables above hold glibc's answers, and the whole output gain range gives them too. glibc
// for 64-bit Arm is compiled with fused multiply-adds and answers otherwise on 19 of the tanh
// inputs and 2 of the powers (the output gain step -2.3 dB among them), where Morvelt's own
// functions still give the tables' answers.
TEST (ExactMath, SamplesAreGlibcsAnswers)
{
    for (const auto flush : { false, true })
    {
        const morvelt::fpu::ScopedFlushingDenormals flushing (flush);

        for (const auto& answer : tanhAnswers)
            EXPECT_TRUE (sameAnswer (morvelt::math::tanh (floatOf (answer.input)), std::tanh (floatOf (answer.input))))
                << std::hex << "tanh of 0x" << answer.input;

        for (const auto& answer : pow10Answers)
            EXPECT_TRUE (
                sameAnswer (morvelt::math::pow10 (floatOf (answer.input)), std::pow (10.0f, floatOf (answer.input))))
                << std::hex << "10^y for y = 0x" << answer.input;

        for (int step = 0; step <= 360; ++step)
        {
            const auto decibels = -24.0f + 0.1f * (float)step;
            EXPECT_EQ (bitsOf (morvelt::math::pow10 (0.05f * decibels)), bitsOf (std::pow (10.0f, 0.05f * decibels)))
                << decibels << " dB";
        }
    }

    for (const auto& answer : tanhAnswers)
        EXPECT_EQ (bitsOf (std::tanh (floatOf (answer.input))), answer.expected);
    for (const auto& answer : pow10Answers)
        EXPECT_EQ (bitsOf (std::pow (10.0f, floatOf (answer.input))), answer.expected);
}
#endif
