#pragma once

// The primary display's usable area (the part no system bar covers), as the
// framework reports it, for tests that size windows by the display's room.

#include <juce_gui_basics/juce_gui_basics.h>

/** The primary display's usable area in whole pixels; empty without a
    display. */
inline juce::Rectangle<int> primaryDisplayUsableArea()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (display == nullptr)
        return {};

#if JUCE_MAJOR_VERSION >= 9
    return display->userBounds.toNearestInt();
#else
    return display->userArea;
#endif
}
