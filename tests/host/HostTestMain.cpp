#include "../support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
int runTests (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Hosting VST3 and LV2 plug-ins needs a message manager on this thread.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    return RUN_ALL_TESTS();
}
} // namespace

int main (int argc, char** argv)
{
    // Whoever runs this binary, no test reaches their own files.
    return PrivateHomeProcess::run (argc, argv, runTests);
}
