#pragma once

#include <juce_events/juce_events.h>

#if JUCE_MAC
    #include <CoreFoundation/CoreFoundation.h>
#endif

// The product is built without modal loops, so the framework's
// runDispatchLoopUntil is not there: the tests dispatch the message queue
// themselves, as that function does. On Linux and Windows that takes the
// framework's own dispatcher (juce_events), which moved into juce::detail in
// JUCE 7.0.6.
#define ZENTHAR_FRAMEWORK_DISPATCHER (JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS)
#define ZENTHAR_DISPATCHER_IN_DETAIL (JUCE_VERSION >= 0x070006)

#if ZENTHAR_FRAMEWORK_DISPATCHER
namespace juce
{
    #if ZENTHAR_DISPATCHER_IN_DETAIL
namespace detail
{
    #endif
    // One pending message, or none when there is none and the argument says so.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
    #if ZENTHAR_DISPATCHER_IN_DETAIL
} // namespace detail
    #endif
} // namespace juce
#endif

/** Dispatches the messages that arrive within about this many milliseconds. */
inline void dispatchMessagesFor (int milliseconds)
{
#if ZENTHAR_FRAMEWORK_DISPATCHER
    #if ZENTHAR_DISPATCHER_IN_DETAIL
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
