#pragma once

// The first moments of an editor window, in which the window system may
// impose sizes nobody asked for.

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

/** While a new window is being put on screen, the window system may report
    sizes it was never asked for: the size the native window was created with
    (on X11 1 x 1, which the host or the wrapper raises to the resize limits)
    or the client area before the frame is known. The editor, already
    showing, is resized to them. Nobody can have resized a window in the
    first moments of its life, so nothing is remembered then; when they are
    over, the size the window has come to is remembered, unless it is the
    size the editor opened at (nothing changed) or the minimum (the created
    size, raised), and a window left at the minimum goes back to the size it
    opened at. */
class WindowOpening
{
public:
    /** What to do with the size when the opening ends. */
    enum class Outcome
    {
        nothing,
        remember,
        restoreOpeningSize
    };

    /** Starts the opening, of a window that opened at this size and whose
        smallest size is minimum. */
    void start (juce::Point<int> openedAt, juce::Point<int> minimum);

    /** True from start until settleMs have gone by. */
    bool isOpening() const;

    /** True from start until finish is called. */
    bool isPending() const { return pending; }

    /** True once, the first time it is asked after the opening is over while
        it is still pending; it is then no longer pending. */
    bool hasJustEnded();

    /** Marks the opening's end as handled. */
    void finish() { pending = false; }

    /** What the size the window has come to calls for when the opening ends:
        on closing, a size is only ever remembered. */
    Outcome outcomeFor (juce::Point<int> size, bool isShowing, bool isClosing) const;

    juce::Point<int> getOpeningSize() const { return openingSize; }

    /** How long the window system is given to bring a window up. */
    static constexpr int settleMs = 1500;

private:
    friend class EditorTestAccess;

    juce::Point<int> openingSize, minimumSize;
    juce::uint32 startedAtMs = 0;
    bool pending = false;
};
