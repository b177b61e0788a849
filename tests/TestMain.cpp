#include "support/DisplayRoom.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
int runTests (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // A message manager for everything that needs one (components, timers,
    // the settings file).
    juce::ScopedJuceInitialiser_GUI juce;

    // The size an editor opens at depends on the display's room: said once
    // before the tests run (not when they are only listed).
    if (! GTEST_FLAG_GET (list_tests))
        std::cout << "[ display  ] " << DisplayRoom::describe() << std::endl;

    return RUN_ALL_TESTS();
}
} // namespace

int main (int argc, char** argv)
{
    // Before anything else: whoever runs this binary, no test reaches their
    // own files.
    return PrivateHomeProcess::run (argc, argv, runTests);
}
