// Opens the built VST3's editor in a host window on the X display, closes it
// and opens it again, many times, as a user does. While a window comes up the
// window manager may report the native window's first size (1 x 1, in the
// screen's corner) before the one it was asked for, and the host hands that
// to the plug-in raised to its minimum, 1040 x 620. The plug-in must not take
// that for the user's size; a resize once the window is up it must remember.

#include "../support/HostCreatesEditor.h"
#include "../support/MessagePump.h"
#include "../support/SettingsFileLocation.h"
#include "../support/TemporaryHome.h"
#include "../support/UsableArea.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace juce
{
// Sizes in failure messages as "1300, 900" rather than as bytes.
inline void PrintTo (const Point<int>& point, std::ostream* os)
{
    *os << point.toString();
}
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numReopenings = 10;
constexpr int settledAfterMs = 300; // a window whose bounds hold this long has settled
constexpr int windowUpAfterMs = 2500; // past the moments in which a new window comes up

const juce::Point<int> windowPosition { 200, 120 };
const juce::Point<int> minimumSize { 1040, 620 };

// A new editor opens no taller than the primary display's usable height
// less this, the room the plug-in leaves for a host's title bar.
constexpr int titleBarRoom = 70;

/** The size the user gives the window: 1300 x 900, as high as an editor
    opens on this display where it has less room. */
juce::Point<int> usersSizeOnThisDisplay()
{
    return { 1300, juce::jlimit (minimumSize.y, 900, primaryDisplayUsableArea().getHeight() - titleBarRoom) };
}

void runMessageLoopFor (int milliseconds)
{
    pumpMessagesUntil ([] { return false; },
                       milliseconds);
}

/** The size in the plug-in's per-user settings file, or (0, 0). */
juce::Point<int> sizeInSettingsFile()
{
    const auto xml = juce::parseXML (SettingsFileLocation::getDefaultFile());
    juce::Point<int> size;

    if (xml != nullptr)
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        {
            const auto name = value->getStringAttribute ("name");

            if (name == "editorWidth")
                size.x = value->getIntAttribute ("val");
            else if (name == "editorHeight")
                size.y = value->getIntAttribute ("val");
        }

    return size;
}

/** A host's plug-in window with the native title bar, around the editor. */
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editor)
        : DocumentWindow ("Zenthar Calculator host", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setResizable (editor.isResizable(), false);
        setTopLeftPosition (windowPosition);
        setVisible (true);
    }

    void closeButtonPressed() override {}
};

/** One opening of the editor: from the host asking for it to the window's closing. */
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& instance)
        : editor (createEditorAsAHostDoes (instance))
        , openedAt (editor != nullptr ? editor->getLocalBounds().getBottomRight() : juce::Point<int>())
    {
        if (editor != nullptr)
            window = std::make_unique<HostWindow> (*editor);
    }

    ~OpenEditor()
    {
        window = nullptr;
        editor = nullptr;
    }

    /** Runs the message loop until the editor's bounds on the screen have held
        for a while; returns its size then. */
    juce::Point<int> sizeOnceSettled() const
    {
        juce::Rectangle<int> last;
        auto heldSince = juce::Time::getMillisecondCounter();

        pumpMessagesUntil ([&] {
                               const auto now = juce::Time::getMillisecondCounter();

                               if (const auto bounds = editor->getScreenBounds(); bounds != last)
                               {
                                   last = bounds;
                                   heldSince = now;
                               }

                               return now - heldSince >= settledAfterMs; });

        return editor->getLocalBounds().getBottomRight();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const juce::Point<int> openedAt;
    std::unique_ptr<HostWindow> window;
};
}

TEST (HostedEditorWindow, OpeningAndClosingManyTimesKeepsTheUsersSize)
{
    const ScopedTemporaryHome home;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, ZENTHAR_VST3_BUNDLE);
    ASSERT_EQ (types.size(), 1) << "plug-ins found in " << ZENTHAR_VST3_BUNDLE;

    juce::String error;
    const auto instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;

    const auto usersSize = usersSizeOnThisDisplay();
    std::cout << "[ display  ] the primary display's usable area is " << primaryDisplayUsableArea().toString()
              << "; the user's size " << usersSize.toString() << std::endl;

    // The user opens the window and, once it is up, drags it to a new size.
    {
        const OpenEditor first { *instance };
        ASSERT_NE (first.editor, nullptr);
        first.sizeOnceSettled();
        runMessageLoopFor (windowUpAfterMs);

        first.window->setContentComponentSize (usersSize.x, usersSize.y);
        ASSERT_EQ (first.sizeOnceSettled(), usersSize) << "the host window's resize reaches the editor";
    }

    ASSERT_EQ (sizeInSettingsFile(), usersSize) << "closing the window writes the user's size";

    // Then opens and closes it again and again. Every other time the host
    // window goes through its first size at once, as when the window manager
    // reports it: the plug-in is then shown at its minimum (the glitch, which
    // also happens now and then by itself), and the window stays up a while.
    for (int round = 0; round < numReopenings; ++round)
    {
        SCOPED_TRACE ("reopening " + std::to_string (round));
        const auto imitateWindowManager = round % 2 == 1;

        {
            const OpenEditor again { *instance };
            ASSERT_NE (again.editor, nullptr);
            EXPECT_EQ (again.openedAt, usersSize) << "opens at the size kept in the plug-in state";

            if (imitateWindowManager)
            {
                again.window->setSize (1, 1);
                EXPECT_EQ (again.sizeOnceSettled(), minimumSize) << "the host passed the transient on";
                runMessageLoopFor (windowUpAfterMs); // the window stays up a while
                EXPECT_EQ (again.sizeOnceSettled(), usersSize) << "given back the size it opened at once up";
            }
            else
            {
                again.sizeOnceSettled();
            }
        }

        EXPECT_EQ (sizeInSettingsFile(), usersSize) << "the settings file still holds the user's size";
    }
}
