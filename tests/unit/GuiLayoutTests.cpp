/*
 * Builds a real processor and editor, sets the editor to its default size and compares a text file
 * of named rectangles with the bounds the editor reports. Each line gives a name, x, y, width and
 * height; blank lines and lines starting with # are skipped. Names are looked up in a map filled
 * through EditorTestAccess after the resize, so the layout must have run before the map is built.
 */
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/EditorTestAccess.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using Rect = juce::Rectangle<int>;

/** The file the GUI tests take their click positions from. */
juce::File guiLayoutFile()
{
    return juce::File (ZENTHAR_SOURCE_DIR).getChildFile ("tests/gui/expected/layout-1180x860.txt");
}
}

// The GUI tests click the centres of the parts named in the file, so every
// line must still describe the editor at its default size.
TEST (GuiLayoutFile, NamesEveryClickedPartWhereTheEditorPutsIt)
{
    ZentharCalculatorAudioProcessor processor;
    ZentharCalculatorAudioProcessorEditor editor (processor);
    editor.setSize (ZentharCalculatorAudioProcessorEditor::defaultWidth, ZentharCalculatorAudioProcessorEditor::defaultHeight);
    EditorTestAccess a (editor);

    const std::map<juce::String, Rect> parts {
        { "banner", a.bannerArea() },
        { "controlStrip", a.controlStripArea() },
        { "logoCard", a.logoCardArea() },
        { "logo", a.logo().getBounds() },
        { "tempoCard", a.tempoCardArea() },
        { "useHost", a.useHostToggle().getBounds() },
        { "copy", a.copyButton().getBounds() },
        { "tables", a.timingTable().getBounds() },
    };

    juce::StringArray lines;
    guiLayoutFile().readLines (lines);
    juce::StringArray named;

    for (const auto& line : lines)
    {
        if (line.trim().isEmpty() || line.startsWith ("#"))
            continue;

        const auto fields = juce::StringArray::fromTokens (line, " ", {});
        ASSERT_EQ (fields.size(), 5) << line;
        // Stops the test on an unknown name, because parts.at() below would throw for it.
        ASSERT_EQ (parts.count (fields[0]), 1u) << "no part named " << fields[0];

        const Rect bounds { fields[1].getIntValue(), fields[2].getIntValue(), fields[3].getIntValue(), fields[4].getIntValue() };
        EXPECT_EQ (parts.at (fields[0]).toString(), bounds.toString()) << fields[0] << ": update " << guiLayoutFile().getFullPathName();
        named.add (fields[0]);
    }

    // Catches parts left out: seven of the eight names listed once each gives 7 against 8, and a
    // missing file gives 0.
    EXPECT_EQ (named.size(), (int) parts.size()) << "the file names " << named.joinIntoString (", ");
    EXPECT_EQ (a.noteChartTable().getBounds(), a.timingTable().getBounds()) << "both tables show in the same area";
}
