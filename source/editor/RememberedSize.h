#pragma once

// The editor window's size: the size a new window opens at, and when and
// where a size the window comes to is remembered.

#include "../processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class SettingsFile;

/** The remembered editor size, end to end.

    Opening: a new window opens at the size saved with the session, else the
    size the per-user settings file remembers, else the default size,
    limited to the resize limits and to the usable height of the display,
    less room for the host's title bar (chooseInitialSize).

    Remembering: every size the window comes to while it is showing is
    stored, limited to the resize limits, on the processor's state (which
    travels with the session) and in the settings file (which writes itself
    a while later). The editor hands it sizes only once it is built, and
    nothing is stored while the window is hidden.

    The opening: while a new window is being put on screen, the window
    system may report sizes it was never asked for: the size the native
    window was created with (on X11 1 x 1, which the host or the wrapper
    raises to the resize limits) or the client area before the frame is
    known. Nobody can have resized a window in the first moments of its
    life, so nothing is stored then; when they are over (on the editor's
    timer, or when it closes first), the size the window has come to is
    stored, unless it is the size it opened at (nothing changed) or the
    minimum (the created size, raised), and a window left at the minimum
    both ways is given back the size it opened at. */
class RememberedSize
{
public:
    struct Limits
    {
        juce::Point<int> minimum, maximum, standard;
    };

    /** Remembers the size of window, which this editor's processor and
        settings file store. */
    RememberedSize (juce::Component& window,
                    ZentharCalculatorAudioProcessor& processor,
                    const std::unique_ptr<SettingsFile>& properties,
                    Limits sizeLimits);

    /** The size a new window opens at, for the primary display. */
    juce::Point<int> sizeToOpenAt() const;

    /** The height of the primary display's usable area (the part no
        system bar covers), or nothing when there is no display. */
    static std::optional<int> primaryDisplayUserAreaHeight();

    /** The size a new window opens at: the remembered size limited to the
        resize limits and to the display's usable height less a margin. */
    static juce::Point<int> chooseInitialSize (juce::Point<int> rememberedSize,
                                               std::optional<int> displayUserAreaHeight,
                                               const Limits& sizeLimits);

    /** The window is up at the size it opened at: the opening begins. */
    void opened();

    /** The window, fully built, has come to this size. */
    void sizeChanged (juce::Point<int> size);

    /** On the editor's timer: ends the opening once it is over. */
    void tick();

    /** The editor is closing: an opening still pending ends now, by the
        same rule. */
    void closing();

    /** How long the window system is given to bring a window up. */
    static constexpr int settleMs = 1500;

    /** Room left above the window for the host's title bar. */
    static constexpr int displayCeilingMargin = 70;

private:
    friend class EditorTestAccess;

    bool isOpening() const;
    void endOpening (bool isClosing);
    void store (juce::Point<int> size);

    juce::Component& window;
    ZentharCalculatorAudioProcessor& processor;
    const std::unique_ptr<SettingsFile>& properties;
    const Limits limits;

    juce::Point<int> openingSize;
    juce::uint32 openedAtMs = 0;
    bool openingPending = false;
    // Set while the window is given back the size it opened at: that size
    // was not chosen, so it is not stored again.
    bool givingBackOpeningSize = false;

    JUCE_DECLARE_NON_COPYABLE (RememberedSize)
};
