/*
 * Replaces the program's operator new and delete with versions over malloc and free that can
 * count. A living AllocationCounter switches counting on for its own thread; its constructor also
 * zeroes the total, which all threads share.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingAllocations = false;
std::atomic<int> allocationsSeen{ 0 };

void* allocate (std::size_t size)
{
    if (countingAllocations)
        ++allocationsSeen;

    // malloc may return null for zero bytes, which would look like failure here, so one byte is
    // requested instead.
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}
} // namespace

AllocationCounter::AllocationCounter()
{
    allocationsSeen = 0;
    countingAllocations = true;
}

AllocationCounter::~AllocationCounter()
{
    countingAllocations = false;
}

int AllocationCounter::count() const
{
    return allocationsSeen.load();
}

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void operator delete (void* memory) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory) noexcept
{
    std::free (memory);
}
void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory, std::size_t) noexcept
{
    std::free (memory);
}
