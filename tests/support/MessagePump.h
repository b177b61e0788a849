#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of its message loop (defined in juce_events);
// the plug-in build has no modal loops, so tests drive the loop with it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** Runs the message loop until the condition holds or the time is up, and
    says whether the condition holds. */
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition, int maxMilliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (maxMilliseconds);

    while (! condition() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);

    return condition();
}
