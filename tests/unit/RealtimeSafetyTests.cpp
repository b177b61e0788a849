/*
 * Counts the allocations, frees and mutex locks made by a thread and checks that processBlock()
 * makes none of them. The replaced functions do their normal work throughout, and add to the
 * thread's counts only while a CallCounter is alive there. One test measures a hundred blocks for
 * each state of the play head. The other makes calls with known counts, so that a zero in the
 * first test means something.
 */
#include "processor/PluginProcessor.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>

#include <pthread.h>

// The whole test binary allocates and locks through these; they count what a
// thread does while it has asked for counting. The C allocator and the mutex
// are replaced in the executable itself, so calls from the framework and the
// C++ runtime are seen too. Sanitizer builds own all of these functions, so
// there nothing is replaced and the tests say they are skipped; the normal
// builds of both JUCE versions run them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define ZENTHAR_UNDER_SANITIZER 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        // The feature checks are nested because a preprocessor without __has_feature could not
        // parse them in the same condition as the defined() test.
        #define ZENTHAR_UNDER_SANITIZER 1
    #endif
#endif
#ifndef ZENTHAR_UNDER_SANITIZER
    // Always defined as 0 or 1, so that the tests can use it in an ordinary if as well as in #if.
    #define ZENTHAR_UNDER_SANITIZER 0
#endif
// Expanded at each use, so JUCE's headers, which define JUCE_LINUX, have to come first; an
// undefined name would count as 0 and silently drop the replacements.
#define ZENTHAR_COUNTS_C_CALLS (! ZENTHAR_UNDER_SANITIZER && JUCE_LINUX)

namespace
{
// One set per thread, so work on other threads is not counted. The constant initial values need no
// set-up at run time, which matters because malloc itself reads them.
thread_local bool countCalls = false;
thread_local long allocationCount = 0;
thread_local long lockCount = 0;

void countAllocation()
{
    if (countCalls)
        ++allocationCount;
}

[[maybe_unused]] void* allocate (std::size_t size)
{
    // Where malloc is replaced too, it counts again, so one new adds two. Tests that use new
    // therefore check only for more than zero.
    countAllocation();

    // new must return a non-null pointer even for zero bytes, while malloc (0) may return null, so
    // at least one byte is requested.
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

/** Counts the allocations, frees and mutex locks made on this thread during
    its lifetime. */
struct CallCounter
{
    // Counters must not overlap on a thread: a second one resets the counts, and its end stops the
    // counting for the first.
    CallCounter()
    {
        allocationCount = 0;
        lockCount = 0;
        countCalls = true;
    }

    ~CallCounter() { countCalls = false; }

    long allocations() const { return allocationCount; }
    long locks() const { return lockCount; }
};
} // namespace

#if ! ZENTHAR_UNDER_SANITIZER
void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size) { return allocate (size); }
// allocate() takes its memory from malloc, so it goes back through free. Where free is replaced,
// that is also where a delete gets counted.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
    #if __cpp_sized_deallocation
void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
    #endif
#endif

#if ZENTHAR_COUNTS_C_CALLS
extern "C"
{
    // glibc's own entry points, which the replacements below forward to.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
    // These names are bound to glibc's own symbols at link time. Calling pthread_mutex_lock from
    // its replacement would recurse without end, and looking the original up at run time could
    // itself allocate or lock.
    int realMutexLock (pthread_mutex_t*);
    int realMutexTrylock (pthread_mutex_t*);
    __asm__(".symver realMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");
    __asm__(".symver realMutexTrylock,__pthread_mutex_trylock@GLIBC_2.2.5");

    void* malloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* memory, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_realloc (memory, size);
    }

    void free (void* memory) noexcept
    {
        // Freeing null does nothing, so it is not counted.
        if (memory != nullptr)
            countAllocation();

        __libc_free (memory);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        if (countCalls)
            ++lockCount;

        return realMutexLock (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
    {
        // Counts the attempt, whether or not the lock is obtained.
        if (countCalls)
            ++lockCount;

        return realMutexTrylock (mutex);
    }
}
#endif

TEST (RealtimeSafety, ProcessBlockAllocatesNothing)
{
    // An ordinary if keeps the rest of the test compiling in sanitizer builds; GTEST_SKIP returns
    // from the function.
    if (ZENTHAR_UNDER_SANITIZER)
        GTEST_SKIP() << "the sanitizer's runtime owns the allocator here";

    // Everything that may allocate, such as construction, prepareToPlay() and the buffers, is done
    // before counting starts.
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

        // Created after the call above, so the counts cover just the hundred blocks of the loop.
        CallCounter counter;
        for (int block = 0; block < 100; ++block)
            processor.processBlock (buffer, midi);

        EXPECT_EQ (counter.allocations(), 0) << c.name;
        EXPECT_EQ (counter.locks(), 0) << c.name;
    }
}

TEST (RealtimeSafety, TheCounterSeesAllocationsFreesAndLocks)
{
    if (ZENTHAR_UNDER_SANITIZER)
        GTEST_SKIP() << "the sanitizer's runtime owns the allocator and the mutex here";

    {
        // The scope ends this counter before the table below creates its own.
        CallCounter counter;
        auto row = std::make_unique<ZentharCalculatorAudioProcessor::DisplayRow>();
        EXPECT_GT (counter.allocations(), 0);
    }

#if ZENTHAR_COUNTS_C_CALLS
    void* memory = nullptr;
    std::mutex mutex;
    juce::CriticalSection section;

    struct Case
    {
        const char* what;
        std::function<void()> action;
        long allocations, locks;
    };

    // The first three rows share one pointer and must stay in this order: allocate, resize,
    // release. Unlocking is not counted, so each lock row expects 1, while calloc followed by free
    // expects 2. The std::function objects are built here, outside the counted part.
    const Case cases[] {
        { "malloc", [&] { memory = std::malloc (16); }, 1, 0 },
        { "realloc", [&] { memory = std::realloc (memory, 64); }, 1, 0 },
        { "free", [&] { std::free (memory); }, 1, 0 },
        { "calloc and free", [] { std::free (std::calloc (4, 4)); }, 2, 0 },
        { "std::mutex", [&] { const std::scoped_lock lock (mutex); }, 0, 1 },
        { "juce::CriticalSection", [&] { const juce::ScopedLock lock (section); }, 0, 1 },
        { "juce::CriticalSection try-lock", [&] { const juce::ScopedTryLock lock (section); }, 0, 1 },
    };

    for (const auto& c : cases)
    {
        CallCounter counter;
        c.action();
        EXPECT_EQ (counter.allocations(), c.allocations) << c.what;
        EXPECT_EQ (counter.locks(), c.locks) << c.what;
    }

    CallCounter counter;
    const juce::String text ("a string long enough to live on the heap");
    EXPECT_GT (counter.allocations(), 0) << "the framework's own allocations are seen";
#endif
}
