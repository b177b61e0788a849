#pragma once

#include <juce_events/juce_events.h>

#if JUCE_MAC
    #include <CoreFoundation/CoreFoundation.h>
#endif

// The product is built without modal loops, so the framework's
// runDispatchLoopUntil is not there: the tests dispatch the message queue
// themselves, as that function does.
#if JUCE_LINUX || JUCE_BSD
namespace juce
{
    #if JUCE_MAJOR_VERSION >= 8
namespace detail
{
    #endif
    // The framework's own dispatcher (juce_events, Linux): one pending message.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
    #if JUCE_MAJOR_VERSION >= 8
} // namespace detail
    #endif
} // namespace juce
#endif

/** Dispatches the messages that arrive within about this many milliseconds. */
inline void dispatchMessagesFor (int milliseconds)
{
#if JUCE_LINUX || JUCE_BSD
    #if JUCE_MAJOR_VERSION >= 8
    using juce::detail::dispatchNextMessageOnSystemQueue;
    #else
    using juce::dispatchNextMessageOnSystemQueue;
    #endif
    const auto end = juce::Time::currentTimeMillis() + milliseconds;

    do
    {
        if (! dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::currentTimeMillis() < end);
#elif JUCE_MAC
    CFRunLoopRunInMode (kCFRunLoopDefaultMode, milliseconds / 1000.0, false);
#else
    static_assert (false, "no message dispatch for this platform's tests");
#endif
}

/** Runs the message loop until the condition holds or the time is up, and
    says whether the condition holds. */
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition, int maxMilliseconds = 5000)
{
    constexpr int slice = 2; // milliseconds of messages between two looks at the condition
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (maxMilliseconds);

    while (! condition() && juce::Time::getMillisecondCounter() < end)
        dispatchMessagesFor (slice);

    return condition();
}
