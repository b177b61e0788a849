#pragma once

#include <juce_events/juce_events.h>

// The build permits modal loops (see CMakeLists.txt) so that tests can run
// the message loop through the framework's public runDispatchLoopUntil.
static_assert (JUCE_MODAL_LOOPS_PERMITTED, "pumpMessagesUntil needs JUCE_MODAL_LOOPS_PERMITTED=1");

/** Runs the message loop until the condition holds or the time is up, and
    says whether the condition holds. */
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition, int maxMilliseconds = 5000)
{
    constexpr int slice = 2; // milliseconds of messages between two looks at the condition
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (maxMilliseconds);

    while (! condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (slice);

    return condition();
}
