#pragma once

// What the exact maths meets differently on the processors Morvelt is built for: whether the FMA
// instruction is there and how a function asks for it, how many lanes the loop compiled for it
// takes, and how the audio thread flushes denormals (the framework's ScopedNoDenormals). On
// x86-64 the FMA instruction is an extension: a function compiled for it runs only where the
// processor has it. Every 64-bit Arm processor has it, and its flush-to-zero mode also treats
// denormal inputs as zero.

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace morvelt::fpu
{
#if defined(__x86_64__) || defined(_M_X64)
constexpr bool fmaIsAnExtension = true;
#if defined(_WIN32)
// MinGW-w64's GCC does not align the stack for the 32-byte registers it spills (GCC bug 54412),
// so on Windows the loop keeps to the 16-byte registers of four lanes.
#define MORVELT_WITH_FMA_INSTRUCTION __attribute__ ((target ("fma")))
constexpr int fmaLoopLanes = 4;

inline bool hasFmaInstruction()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("fma");
}
#else
// The loop takes eight lanes in the 32-byte registers of AVX2, which every processor with FMA
// has but AMD's of 2012 to 2015: those take the loop that emulates the multiply-add, to the same
// bits.
#define MORVELT_WITH_FMA_INSTRUCTION __attribute__ ((target ("fma,avx2")))
constexpr int fmaLoopLanes = 8;

inline bool hasFmaInstruction()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("avx2");
}
#endif

// The flush-to-zero and denormals-are-zero bits of MXCSR.
constexpr std::uint64_t flushingDenormals = 0x8040;

inline std::uint64_t controlRegister()
{
    return _mm_getcsr();
}

inline void setControlRegister (std::uint64_t value)
{
    _mm_setcsr ((unsigned)value);
}
#elif defined(__aarch64__)
#define MORVELT_WITH_FMA_INSTRUCTION
constexpr bool fmaIsAnExtension = false;
constexpr int fmaLoopLanes = 4;

inline bool hasFmaInstruction()
{
    return true;
}

// FPCR's flush-to-zero bit.
constexpr std::uint64_t flushingDenormals = std::uint64_t{ 1 } << 24;

inline std::uint64_t controlRegister()
{
    std::uint64_t value;
    asm volatile("mrs %0, fpcr" : "=r"(value));
    return value;
}

inline void setControlRegister (std::uint64_t value)
{
    asm volatile("msr fpcr, %0" : : "r"(value));
}
#else
#error "Morvelt is built for x86-64 and 64-bit Arm processors"
#endif

// Denormals flushed as the audio thread flushes them, on this thread, for the object's life; or,
// given false, the thread's mode left as it is (for code that checks both ways).
class ScopedFlushingDenormals
{
public:
    explicit ScopedFlushingDenormals (bool flushing = true)
    {
        if (flushing)
            setControlRegister (saved | flushingDenormals);
    }
    ~ScopedFlushingDenormals() { setControlRegister (saved); }
    ScopedFlushingDenormals (const ScopedFlushingDenormals&) = delete;
    ScopedFlushingDenormals& operator= (const ScopedFlushingDenormals&) = delete;

private:
    const std::uint64_t saved = controlRegister();
};
} // namespace morvelt::fpu
