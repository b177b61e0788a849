// The remembered editor size: opening size, the opening period, storing.

#include "RememberedSize.h"

#include "../common/NumberText.h"
#include "../common/SettingsFile.h"

RememberedSize::RememberedSize (juce::Component& w,
                                ZentharCalculatorAudioProcessor& p,
                                const std::unique_ptr<SettingsFile>& settings,
                                Limits limitsToKeep)
    : window (w)
    , processor (p)
    , properties (settings)
    , limits (limitsToKeep)
{
}

juce::Point<int> RememberedSize::sizeToOpenAt() const
{
    const auto fileValue = [this] (const char* key, int fallback) {
        return properties != nullptr ? NumberText::readWholeNumber (properties->getValue (key), fallback) : fallback;
    };

    const juce::Point<int> fileSize { fileValue (ZentharCalculatorAudioProcessor::editorWidthKey, limits.standard.x),
                                      fileValue (ZentharCalculatorAudioProcessor::editorHeightKey, limits.standard.y) };

    // A size saved with the session wins over the per-user file.
    return chooseInitialSize (processor.getStoredEditorSize (fileSize), primaryDisplayUserAreaHeight(), limits);
}

std::optional<int> RememberedSize::primaryDisplayUserAreaHeight()
{
    // The user area as the framework reports it: JUCE 9 gives it in
    // floating-point coordinates (the integer one is deprecated).
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (display == nullptr)
        return std::nullopt;

#if JUCE_MAJOR_VERSION >= 9
    return juce::roundToInt (display->userBounds.getHeight());
#else
    return display->userArea.getHeight();
#endif
}

juce::Point<int> RememberedSize::chooseInitialSize (juce::Point<int> rememberedSize,
                                                    std::optional<int> displayUserAreaHeight,
                                                    const Limits& sizeLimits)
{
    const auto ceiling = displayUserAreaHeight.has_value()
                             ? juce::jlimit (sizeLimits.minimum.y, sizeLimits.maximum.y, *displayUserAreaHeight - displayCeilingMargin)
                             : sizeLimits.maximum.y;

    return { juce::jlimit (sizeLimits.minimum.x, sizeLimits.maximum.x, rememberedSize.x),
             juce::jlimit (sizeLimits.minimum.y, ceiling, rememberedSize.y) };
}

void RememberedSize::opened()
{
    openingSize = { window.getWidth(), window.getHeight() };
    openedAtMs = juce::Time::getMillisecondCounter();
    openingPending = true;
}

bool RememberedSize::isOpening() const
{
    return juce::Time::getMillisecondCounter() - openedAtMs < static_cast<juce::uint32> (settleMs);
}

void RememberedSize::sizeChanged (juce::Point<int> size)
{
    if (! givingBackOpeningSize && window.isShowing() && size.x > 0 && size.y > 0 && ! isOpening())
        store (size);
}

void RememberedSize::tick()
{
    if (openingPending && ! isOpening())
        endOpening (false);
}

void RememberedSize::closing()
{
    if (openingPending)
        endOpening (true);
}

void RememberedSize::endOpening (bool isClosing)
{
    openingPending = false;

    const juce::Point<int> size { window.getWidth(), window.getHeight() };

    if (! window.isShowing() || size == openingSize)
        return;

    const auto atMinimumWidth = size.x <= limits.minimum.x;
    const auto atMinimumHeight = size.y <= limits.minimum.y;

    if (! atMinimumWidth && ! atMinimumHeight)
    {
        store (size);
        return;
    }

    // Left at the minimum, both ways, by the window system: the window opened
    // at another size, which it is given back. On closing, nothing is.
    if (atMinimumWidth && atMinimumHeight && ! isClosing)
    {
        const juce::ScopedValueSetter<bool> givingBack (givingBackOpeningSize, true);
        window.setSize (openingSize.x, openingSize.y);
    }
}

void RememberedSize::store (juce::Point<int> size)
{
    const auto width = juce::jlimit (limits.minimum.x, limits.maximum.x, size.x);
    const auto height = juce::jlimit (limits.minimum.y, limits.maximum.y, size.y);

    processor.storeEditorSize (width, height);

    if (properties != nullptr)
    {
        properties->setValue (ZentharCalculatorAudioProcessor::editorWidthKey, width);
        properties->setValue (ZentharCalculatorAudioProcessor::editorHeightKey, height);
    }
}
