#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/DisplayRoom.h"
#include "support/HostCreatesEditor.h"
#include "support/SettingsFileFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Editor = ZentharCalculatorAudioProcessorEditor;

/** A processor, with no settings file left over from earlier tests. */
struct HostEditorLifecycle : public SettingsFileFixture
{
    /** Closes an editor as the framework's wrappers do: the processor is told
        first, then the editor is deleted. */
    static void close (juce::AudioProcessor& owner, std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        owner.editorBeingDeleted (editor.get());
        editor.reset();
    }

    ZentharCalculatorAudioProcessor processor;
};
}

// What a host does: it asks for the editor (createEditorIfNeeded; in JUCE 9
// createEditorAndMakeActive), owns it, puts it in its window, lets the user
// resize it, and deletes it when the window closes. The size must be written back to the plug-in's state
// and to the settings file by then, and the next editor opens at it.
TEST_F (HostEditorLifecycle, OpenResizeAndDeleteWritesTheSizeBack)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (createEditorAsAHostDoes (processor));
    ASSERT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
    EXPECT_EQ (processor.getActiveEditor(), editor.get());
    // Asked again while one is open, the framework makes no second editor:
    // JUCE 7 hands back the open one, JUCE 8 hands back none.
#if JUCE_MAJOR_VERSION >= 8
    EXPECT_EQ (createEditorAsAHostDoes (processor), nullptr);
#else
    EXPECT_EQ (createEditorAsAHostDoes (processor), editor.get());
#endif
    EXPECT_EQ (processor.getActiveEditor(), editor.get());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> ({}, DisplayRoom::defaultSize())) << DisplayRoom::describe();

    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (editor->isShowing());
    editor->setSize (1300, 900);
    close (processor, editor);

    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_EQ (processor.getStoredEditorSize ({}), juce::Point<int> (1300, 900));

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    ZentharCalculatorAudioProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (restored.getStoredEditorSize ({}), juce::Point<int> (1300, 900)) << "the size travels with the session";

    juce::PropertiesFile file (Editor::settingsFileOptions());
    EXPECT_EQ (file.getIntValue (ZentharCalculatorAudioProcessor::editorWidthKey), 1300);
    EXPECT_EQ (file.getIntValue (ZentharCalculatorAudioProcessor::editorHeightKey), 900);

    editor.reset (createEditorAsAHostDoes (processor));
    ASSERT_NE (editor, nullptr);
    const auto reopenedSize = DisplayRoom::openingSize ({ 1300, 900 });
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> ({}, reopenedSize)) << "reopened by the same instance; " << DisplayRoom::describe();
    close (processor, editor);

    ZentharCalculatorAudioProcessor newInstance;
    std::unique_ptr<juce::AudioProcessorEditor> fromFile (createEditorAsAHostDoes (newInstance));
    ASSERT_NE (fromFile, nullptr);
    EXPECT_EQ (fromFile->getBounds(), juce::Rectangle<int> ({}, reopenedSize)) << "a new instance opens at the remembered size";
    close (newInstance, fromFile);
}
