#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/EditorTestAccess.h"
#include "support/SettingsFileFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Editor = ZentharCalculatorAudioProcessorEditor;

constexpr int numResizes = 150;
constexpr int numDirectStores = 100000;
constexpr int maxStateSaves = 1000000;
constexpr int widthStep = 37; // co-prime with the width range, so every resize changes the size

/** Heights are tied to widths one to one, so a saved width and height
        that come from different resizes never pass for a pair. */
int heightForWidth (int width)
{
    return Editor::minHeight + (width - Editor::minWidth);
}

int nthWidth (int n)
{
    return Editor::minWidth + (n * widthStep) % (Editor::maxWidth - Editor::minWidth + 1);
}

/** What a saved state says about the editor size; empty when it holds a
        matching pair, else what is wrong with it. */
juce::String findFaultInSavedSize (const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());

    if (xml == nullptr)
        return "the state does not parse";

    if (! xml->hasAttribute ("editorWidth") || ! xml->hasAttribute ("editorHeight"))
        return "the state has no size: " + xml->toString();

    const auto width = xml->getIntAttribute ("editorWidth");
    const auto height = xml->getIntAttribute ("editorHeight");

    if (height != heightForWidth (width))
        return "torn size " + juce::String (width) + " x " + juce::String (height);

    return {};
}

/** Saves the state on another thread, as a host does, again and again
        until the writer returns, and checks every saved size. */
template <typename Writer>
void saveStateWhile (ZentharCalculatorAudioProcessor& processor, Writer&& writer)
{
    std::atomic<bool> writerDone { false };
    std::atomic<int> numSaves { 0 }, faultySaves { 0 };
    juce::String firstFault; // written by the saving thread, read after it has joined

    std::thread host ([&] {
            while (! writerDone && numSaves < maxStateSaves)
            {
                juce::MemoryBlock blob;
                processor.getStateInformation (blob);
                ++numSaves;

                const auto fault = findFaultInSavedSize (blob);

                if (fault.isNotEmpty() && faultySaves++ == 0)
                    firstFault = fault;
            } });

    const auto lastWidth = writer();
    writerDone = true;
    host.join();

    EXPECT_EQ (faultySaves.load(), 0) << firstFault << " (" << numSaves.load() << " saves)";
    EXPECT_GT (numSaves.load(), 0);

    juce::MemoryBlock finalState;
    processor.getStateInformation (finalState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (finalState.getData(), (int) finalState.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("editorWidth"), lastWidth);
    EXPECT_EQ (xml->getIntAttribute ("editorHeight"), heightForWidth (lastWidth));
}
}

// The host saves the state on its own thread while the user drags the
// editor's resize corner: every saved state holds a width and a height from
// the same resize.
TEST (EditorSizeConcurrency, StateSavedWhileTheEditorResizesHoldsAMatchingSize)
{
    const ScopedSettingsFileRemoval removeSettingsAfterwards;
    ZentharCalculatorAudioProcessor processor;

    // The editor sits inside a window on screen, as in a host, and so counts
    // as showing and stores every size it is given.
    juce::Component hostWindow;
    hostWindow.setSize (400, 300);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);

    Editor editor (processor);
    hostWindow.addAndMakeVisible (editor);
    ASSERT_TRUE (editor.isShowing());
    EditorTestAccess (editor).pretendCreatedAgo (10000); // the user drags a window that is long up

    editor.setSize (nthWidth (0), heightForWidth (nthWidth (0)));
    ASSERT_EQ (static_cast<int> (processor.parameters.state.getProperty ("editorWidth")), nthWidth (0))
        << "a resize on screen stores the size";

    saveStateWhile (processor, [&editor] {
        for (int i = 1; i <= numResizes; ++i)
            editor.setSize (nthWidth (i), heightForWidth (nthWidth (i)));

        return nthWidth (numResizes); });
}

// Each resize on screen asks the window system whether the window is
// minimised, so it is slow; the processor's guarded write alone is driven
// much harder here, so that an unguarded pair of writes would tear.
TEST (EditorSizeConcurrency, StateSavedWhileTheSizeIsStoredHoldsAMatchingSize)
{
    ZentharCalculatorAudioProcessor processor;
    processor.storeEditorSize (nthWidth (0), heightForWidth (nthWidth (0)));

    saveStateWhile (processor, [&processor] {
        for (int i = 1; i <= numDirectStores; ++i)
            processor.storeEditorSize (nthWidth (i), heightForWidth (nthWidth (i)));

        return nthWidth (numDirectStores); });
}

// A host may restore a session on its own thread while the window opens: the
// editor reads the remembered size under the same guard as the restore, so
// it never reads a tree that is being replaced.
TEST (EditorSizeConcurrency, EditorsOpenWhileTheHostRestoresState)
{
    constexpr int numEditors = 40;
    const ScopedSettingsFileRemoval removeSettingsFile;

    ZentharCalculatorAudioProcessor source;
    source.storeEditorSize (1200, 900);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    ZentharCalculatorAudioProcessor processor;
    std::atomic<bool> done { false };

    std::thread host ([&] {
        while (! done)
            processor.setStateInformation (blob.getData(), (int) blob.getSize()); });

    for (int i = 0; i < numEditors; ++i)
    {
        Editor editor (processor);
        EXPECT_TRUE (editor.getWidth() == 1200 || editor.getWidth() == Editor::defaultWidth) << editor.getWidth();
    }

    done = true;
    host.join();
}
