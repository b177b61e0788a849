#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Hosting VST3 and LV2 plug-ins needs a message manager on this thread.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    return RUN_ALL_TESTS();
}
