#pragma once

#include <juce_core/juce_core.h>

/** The exact clipboard texts the unit tests and the GUI tests compare with,
    one copy of each in tests/gui/expected/ (see tests/gui/CMakeLists.txt for
    how they are computed): "timing-120.txt", "timing-93.5.txt",
    "timing-140.txt" and "chart.txt". */
inline juce::File expectedTextFile (const juce::String& name)
{
    return juce::File (ZENTHAR_SOURCE_DIR).getChildFile ("tests/gui/expected").getChildFile (name);
}

/** The text of one expected file, byte for byte; empty when it is missing. */
inline juce::String expectedText (const juce::String& name)
{
    return expectedTextFile (name).loadFileAsString();
}
