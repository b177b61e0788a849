#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Before anything else: whoever runs this binary, no test reaches their
    // own files.
    const ScopedTemporaryHome home;

    // A message manager for everything that needs one (components, timers,
    // the settings file); the display is opened only when a test needs it.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
