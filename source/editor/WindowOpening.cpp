// The opening rule of the editor window.

#include "WindowOpening.h"

void WindowOpening::start (juce::Point<int> openedAt, juce::Point<int> minimum)
{
    openingSize = openedAt;
    minimumSize = minimum;
    startedAtMs = juce::Time::getMillisecondCounter();
    pending = true;
}

bool WindowOpening::hasJustEnded()
{
    if (! pending || isOpening())
        return false;

    pending = false;
    return true;
}

bool WindowOpening::isOpening() const
{
    return juce::Time::getMillisecondCounter() - startedAtMs < static_cast<juce::uint32> (settleMs);
}

WindowOpening::Outcome WindowOpening::outcomeFor (juce::Point<int> size, bool isShowing, bool isClosing) const
{
    if (! isShowing || size == openingSize)
        return Outcome::nothing;

    const auto atMinimum = size.x <= minimumSize.x || size.y <= minimumSize.y;

    if (! atMinimum)
        return Outcome::remember;

    // Left at the minimum, both ways, by the window system: the window opened
    // at another size, which it is given back.
    const auto leftAtMinimum = size.x <= minimumSize.x && size.y <= minimumSize.y;
    return leftAtMinimum && ! isClosing ? Outcome::restoreOpeningSize : Outcome::nothing;
}
