#pragma once

// Counts the allocations made on the calling thread while a counter lives. The test program
// that links AllocationCounter.cpp routes every operator new through it, the plug-in modules it
// loads included (they take operator new from the program, as from any host).
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    int count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
