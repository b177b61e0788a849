#pragma once

// The room the primary display leaves an editor. A new editor opens no
// taller than the display's usable height allows, so what a test expects of
// an opening size comes from the display it runs on: a tall one gives every
// size asked for, a small one (a laptop, a hosted Mac runner) less.

#include "editor/PluginEditor.h"
#include "editor/RememberedSize.h"
#include "support/UsableArea.h"

#include <string>

namespace DisplayRoom
{
/** The size an editor opens at on this display for the size it remembers:
    within the resize limits, and no taller than the display's usable height
    less the room left for a host's title bar (though never below the
    minimum). */
inline juce::Point<int> openingSize (juce::Point<int> remembered)
{
    const auto& limits = ZentharCalculatorAudioProcessorEditor::sizeLimits;
    auto tallest = limits.maximum.y;

    if (const auto usableHeight = RememberedSize::primaryDisplayUserAreaHeight())
        tallest = juce::jlimit (limits.minimum.y, limits.maximum.y, *usableHeight - RememberedSize::displayCeilingMargin);

    return { juce::jlimit (limits.minimum.x, limits.maximum.x, remembered.x),
             juce::jlimit (limits.minimum.y, tallest, remembered.y) };
}

/** The size an editor that remembers nothing opens at on this display. */
inline juce::Point<int> defaultSize()
{
    return openingSize (ZentharCalculatorAudioProcessorEditor::sizeLimits.standard);
}

/** The primary display's usable area and the tallest editor it opens, for
    the run's log and failure messages. */
inline std::string describe()
{
    const auto area = primaryDisplayUsableArea();

    if (area.isEmpty())
        return "no primary display";

    const auto tallest = openingSize (ZentharCalculatorAudioProcessorEditor::sizeLimits.maximum).y;
    return "the primary display's usable area is " + std::to_string (area.getWidth()) + " x "
           + std::to_string (area.getHeight()) + ": editors open up to " + std::to_string (tallest) + " pixels high";
}
} // namespace DisplayRoom
