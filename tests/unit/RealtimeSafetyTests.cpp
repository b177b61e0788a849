#include "processor/PluginProcessor.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// The whole test binary allocates through these; they count the allocations
// made on a thread while that thread has asked for counting.
namespace
{
thread_local bool countAllocations = false;
thread_local long allocationCount = 0;

void* allocate (std::size_t size)
{
    if (countAllocations)
        ++allocationCount;

    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

/** Counts the allocations made on this thread during its lifetime. */
struct AllocationCounter
{
    AllocationCounter()
    {
        allocationCount = 0;
        countAllocations = true;
    }

    ~AllocationCounter() { countAllocations = false; }

    long count() const { return allocationCount; }
};
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }

TEST (RealtimeSafety, ProcessBlockAllocatesNothing)
{
    ZentharCalculatorAudioProcessor processor;
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;

    struct Case
    {
        const char* name;
        bool hasPosition;
        std::optional<double> bpm;
    };

    const Case cases[] { { "tempo reported", true, 128.0 }, { "no tempo", true, std::nullopt }, { "no position", false, std::nullopt } };

    for (const auto& c : cases)
    {
        playHead.hasPosition = c.hasPosition;
        playHead.bpm = c.bpm;
        processor.processBlock (buffer, midi); // nothing lazily set up on the first call either

        AllocationCounter counter;
        for (int block = 0; block < 100; ++block)
            processor.processBlock (buffer, midi);

        EXPECT_EQ (counter.count(), 0) << c.name;
    }
}

TEST (RealtimeSafety, TheCounterSeesAllocations)
{
    AllocationCounter counter;
    auto row = std::make_unique<ZentharCalculatorAudioProcessor::DisplayRow>();
    EXPECT_GT (counter.count(), 0);
}
