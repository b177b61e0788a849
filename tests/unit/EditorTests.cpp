/*
 * Checks the plugin editor against a real processor: its layout at given window sizes, the size it
 * opens at, which sizes it remembers, the tempo readouts, the switch between the two tables, and
 * copying. EditorFixture owns the processor, the editor and the access object that reaches into
 * the editor; a test calls openEditor before it shows, clicks or inspects anything. Sizes flow
 * from the editor into the processor's state and a settings file, so tests about remembering put
 * the editor on screen first. Timers are mostly driven by hand through tick, openingEnds and
 * pretendCreatedAgo; where a delayed effect is itself under test, messages are pumped until it
 * appears.
 */
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/DisplayRoom.h"
#include "support/EditorTestAccess.h"
#include "support/ExpectedTexts.h"
#include "support/MessagePump.h"
#include "support/Palette.h"
#include "support/ProcessorDriver.h"
#include "support/SettingsFileFixture.h"

#include <gtest/gtest.h>

namespace
{
using Editor = ZentharCalculatorAudioProcessorEditor;
using Rect = juce::Rectangle<int>;

constexpr juce::uint32 windowUpMs = 10000; // long after a window has come up on screen

/** A processor and its editor, with no settings file left over from
        earlier tests. */
class EditorFixture : public SettingsFileFixture
{
protected:
    // Closes the editor while the processor it was built on still exists. If a test has already
    // closed it, the reset does nothing.
    ~EditorFixture() override { editor.reset(); }

    // Builds the new editor before the old one is released, so a test that needs the old one
    // closed first must reset it itself. The returned reference, and access, are good only until
    // that editor is reset or replaced.
    Editor& openEditor()
    {
        editor = std::make_unique<Editor> (processor);
        access = std::make_unique<EditorTestAccess> (*editor);
        return *editor;
    }

    /** Puts the editor on screen, its window just coming up. */
    void putEditorOnScreen()
    {
        // A component counts as showing only when it is visible and has a native window, so both
        // calls are needed. A failed ASSERT here leaves just this helper; the calling test carries
        // on.
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (editor->isShowing());
    }

    /** Puts the editor on screen and lets its window come up, after which it
        remembers every size. */
    void showEditor()
    {
        // The editor's age is shifted, not waited for: with windowUpMs it passes for one opened
        // ten seconds ago, and the sizes set from here on are stored at once.
        putEditorOnScreen();
        access->pretendCreatedAgo (windowUpMs);
    }

    // The leading :: is needed: without it the name finds this member itself, which takes no
    // processor, and the call does not compile.
    void setParameter (const char* id, float realValue) { ::setParameter (processor, id, realValue); }
    // Reaches the processor alone. The editor's readouts pick the tempo up at the next tick, while
    // a copy reads it straight away.
    void captureHostTempo (double bpm) { runBlockAtTempo (processor, bpm); }

    // Hands a mouse-up straight to the editor, in the editor's own coordinates. No hit test takes
    // place, so a child lying over the point cannot swallow the click;
    // LogoAndBrandLabelsLetClicksThrough covers that part.
    void click (juce::Point<int> position)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto at = position.toFloat();
        const auto now = juce::Time::getCurrentTime();
        editor->mouseUp (juce::MouseEvent (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, editor.get(), editor.get(), now, at, now, 1, false));
    }

    // The result is void until a size has been stored, which is how tests tell "nothing stored"
    // from a stored number. The value lives in the processor's state and so outlasts the editor.
    juce::var storedWidth() const { return processor.parameters.state.getProperty ("editorWidth"); }
    juce::var storedHeight() const { return processor.parameters.state.getProperty ("editorHeight"); }

    // Declared before the editor so that it is destroyed after it.
    ZentharCalculatorAudioProcessor processor;
    std::unique_ptr<Editor> editor;
    // Bound to one particular editor: after editor.reset() it must not be used until openEditor
    // has made a new one.
    std::unique_ptr<EditorTestAccess> access;
};

//==============================================================================
struct LayoutCase
{
    // Expected geometry for one window size, in pixels from the editor's top left corner.
    // Rectangles are x, y, width, height.
    int width, height;
    Rect banner, strip, logoCard, tempoCard, sourceCard, manualCard, copyCard, tableCard, footer;
    // Names must be keys of the map in childBounds. A case may list just the children it cares
    // about; the others go unchecked.
    std::vector<std::pair<const char*, Rect>> children;
    int timingRowHeight;
    std::vector<int> timingWidths;
    int chartRowHeight;
    std::vector<int> chartWidths;
};

// Ten columns: a first one, eight of equal width, and a last one that takes up the rounding. For
// chartWidths (90, 115, 118) that is 90 + 8 * 115 + 118 = 1128, the 1142 pixels of the table less
// 14 for the scroll bar.
std::vector<int> chartWidths (int first, int octave, int last)
{
    std::vector<int> widths { first };
    widths.insert (widths.end(), 8, octave);
    widths.push_back (last);
    return widths;
}

// The default, smallest and largest window sizes. Vertical sums must close: at 1180 x 860 the
// table card ends at 360 + 448 = 808, a gap of 6 leads to the footer at 814, and its 28 pixels end
// at 842, 18 above the window's edge. At 1040 x 620 the gap is 2 and the footer 22, ending at 602.
// The low strip there also squeezes the useHost toggle from 28 pixels to 11. Only the first case
// lists all the children.
const LayoutCase layoutCases[] {
    { 1180, 860, { 18, 18, 1144, 178 }, { 18, 210, 1144, 132 }, { 26, 218, 252, 116 }, { 285, 218, 190, 116 }, { 482, 218, 190, 116 }, { 679, 218, 326, 116 }, { 1012, 218, 142, 116 }, { 18, 360, 1144, 448 }, { 18, 814, 1144, 28 }, { { "logo", { 36, 228, 86, 96 } }, { "brandName", { 127, 251, 141, 28 } }, { "brandSub", { 127, 279, 141, 22 } }, { "tempoCaption", { 300, 230, 160, 22 } }, { "tempoValue", { 300, 252, 120, 62 } }, { "tempoUnit", { 420, 266, 40, 62 } }, { "sourceCaption", { 497, 230, 160, 22 } }, { "sourceValue", { 497, 252, 160, 31 } }, { "useHost", { 497, 287, 160, 28 } }, { "manualCaption", { 694, 230, 296, 23 } }, { "slider", { 694, 270, 296, 34 } }, { "copy", { 1022, 235, 122, 82 } }, { "footerBrand", { 18, 814, 240, 28 } }, { "status", { 258, 814, 804, 28 } }, { "version", { 1062, 814, 100, 28 } }, { "timingTable", { 19, 361, 1142, 446 } }, { "chartTable", { 19, 361, 1142, 446 } } }, 42, { 192, 312, 312, 312 }, 34, chartWidths (90, 115, 118) },
    { 1040, 620, { 18, 18, 1004, 178 }, { 18, 202, 1004, 108 }, { 26, 210, 252, 92 }, { 285, 210, 190, 92 }, { 482, 210, 190, 92 }, { 679, 210, 186, 92 }, { 872, 210, 142, 92 }, { 18, 317, 1004, 261 }, { 18, 580, 1004, 22 }, { { "useHost", { 497, 279, 160, 11 } }, { "timingTable", { 19, 318, 1002, 259 } } }, 42, { 168, 273, 273, 274 }, 34, chartWidths (79, 101, 101) },
    { 1600, 1250, { 18, 18, 1564, 178 }, { 18, 210, 1564, 132 }, { 26, 218, 252, 116 }, { 285, 218, 190, 116 }, { 482, 218, 190, 116 }, { 679, 218, 746, 116 }, { 1432, 218, 142, 116 }, { 18, 360, 1564, 838 }, { 18, 1204, 1564, 28 }, { { "copy", { 1442, 235, 122, 82 } }, { "timingTable", { 19, 361, 1562, 836 } } }, 62, { 265, 431, 431, 433 }, 48, chartWidths (100, 162, 164) },
};

// Bounds are relative to the parent, so they match the expected editor coordinates only for direct
// children of the editor.
Rect childBounds (EditorTestAccess& a, const juce::String& name)
{
    const std::map<juce::String, juce::Component*> children {
        { "logo", &a.logo() },
        { "brandName", &a.brandNameLabel() },
        { "brandSub", &a.brandSubLabel() },
        { "tempoCaption", &a.tempoCaptionLabel() },
        { "tempoValue", &a.tempoValueLabel() },
        { "tempoUnit", &a.tempoUnitLabel() },
        { "sourceCaption", &a.sourceCaptionLabel() },
        { "sourceValue", &a.sourceValueLabel() },
        { "useHost", &a.useHostToggle() },
        { "manualCaption", &a.manualCaptionLabel() },
        { "slider", &a.bpmSlider() },
        { "copy", &a.copyButton() },
        { "footerBrand", &a.footerBrandLabel() },
        { "status", &a.statusLabel() },
        { "version", &a.versionLabel() },
        { "timingTable", &a.timingTable() },
        { "chartTable", &a.noteChartTable() },
    };

    // A name missing from the map makes at() throw, which fails the test instead of comparing
    // against an empty rectangle.
    return children.at (name)->getBounds();
}

// Expects the editor to have been resized to the case's size already. Uses EXPECT throughout, so
// one run reports each mismatch and not just the first.
void expectLayout (EditorTestAccess& a, const LayoutCase& c)
{
    SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));

    // The order matters for reading failures, which name an area by its index: 0 is the banner, 3
    // the tempo card, 8 the footer.
    const std::pair<Rect, Rect> areas[] {
        { a.bannerArea(), c.banner },
        { a.controlStripArea(), c.strip },
        { a.logoCardArea(), c.logoCard },
        { a.tempoCardArea(), c.tempoCard },
        { a.sourceCardArea(), c.sourceCard },
        { a.manualCardArea(), c.manualCard },
        { a.copyCardArea(), c.copyCard },
        { a.tableCardArea(), c.tableCard },
        { a.footerArea(), c.footer },
    };

    for (size_t i = 0; i < std::size (areas); ++i)
        EXPECT_EQ (areas[i].first, areas[i].second) << "area " << i;

    for (const auto& [name, bounds] : c.children)
        EXPECT_EQ (childBounds (a, name), bounds) << name;

    // Row heights are read from the live tables, so this also checks that a resize applies them.
    EXPECT_EQ (a.timingTable().getRowHeight(), c.timingRowHeight);
    EXPECT_EQ (a.noteChartTable().getRowHeight(), c.chartRowHeight);

    // Column widths are not read from the tables but worked out again from the table's size, with
    // 38 pixels of header. Both tables fill the same rectangle, so the timing table's size serves
    // for the chart too.
    const auto table = a.timingTable().getBounds();
    EXPECT_EQ (Editor::timingTableLayout (table.getWidth(), table.getHeight(), 38).columnWidths, c.timingWidths);
    EXPECT_EQ (Editor::noteChartLayout (table.getWidth(), table.getHeight(), 38).columnWidths, c.chartWidths);
}
}

//==============================================================================
TEST_F (EditorFixture, LaysOutEveryAreaChildAndTableAtTheReferenceSizes)
{
    auto& e = openEditor();
    e.setSize (1300, 1000); // away from the size it opened at, which may be a reference size

    for (const auto& c : layoutCases)
    {
        // Setting a size lays the editor out before the call returns, so the areas can be checked
        // right after it without pumping messages.
        e.setSize (c.width, c.height);
        expectLayout (*access, c);
    }
}

// Each threshold (700, 740 and 820) is tested at its own height and one pixel below, so moving a
// threshold by a single pixel or swapping < for <= fails a case.
TEST_F (EditorFixture, HeightThresholdsStepTheGapsAndStrip)
{
    struct Case
    {
        int height, stripY, stripHeight, tableY, footerHeight, footerGap, copyHeight;
    };

    // The banner ends at 196, so the strip's y shows a gap of 6, 9 or 14 below it. The gap under
    // the strip steps too: 202 + 108 = 310 with the table at 317 gives 7, then 11 and 18. Crossing
    // 700 makes the table card shorter although the window grows: it ends at 657 for 699 and at
    // 648 for 700, since the footer and its gap take 10 more.
    const Case cases[] {
        { 699, 202, 108, 317, 22, 2, 74 },
        { 700, 202, 108, 317, 28, 6, 74 },
        { 739, 202, 108, 317, 28, 6, 74 },
        { 740, 205, 118, 334, 28, 6, 78 },
        { 819, 205, 118, 334, 28, 6, 78 },
        { 820, 210, 132, 360, 28, 6, 82 },
    };

    auto& e = openEditor();

    for (const auto& c : cases)
    {
        e.setSize (1180, c.height);
        SCOPED_TRACE (c.height);
        EXPECT_EQ (access->controlStripArea().getY(), c.stripY);
        EXPECT_EQ (access->controlStripArea().getHeight(), c.stripHeight);
        EXPECT_EQ (access->tableCardArea().getY(), c.tableY);
        EXPECT_EQ (access->footerArea().getHeight(), c.footerHeight);
        EXPECT_EQ (access->footerArea().getY() - access->tableCardArea().getBottom(), c.footerGap);
        // The footer hangs from the bottom margin, so its height and gap eat into the table card
        // and do not push it down.
        EXPECT_EQ (access->footerArea().getBottom(), c.height - 18);
        EXPECT_EQ (access->copyButton().getHeight(), c.copyHeight);
    }
}

// The layout functions are static and work from plain numbers, so no window is opened here. The
// width of 1142 is what the tables get at the default window size.
TEST_F (EditorFixture, TablesSizeTheirRowsFromTheSpaceTheyGet)
{
    struct Case
    {
        // The first timing column stands for all the column widths: it grows once the rows fit and
        // the scroll bar no longer takes its share.
        int tableHeight, timingRowHeight, timingFirstWidth, chartRowHeight;
    };

    // 38 pixels of header; tall rows start at 424 (timing) and 412 (chart)
    // pixels of body, and a scroll bar takes 14 pixels when rows overflow.
    const Case cases[] {
        { 449, 42, 192, 34 },
        { 461, 42, 192, 34 },
        { 462, 42, 194, 35 },
        { 486, 44, 194, 37 },
        { 900, 62, 194, 48 },
    };

    // At 461 the body is 461 - 38 = 423, one pixel short for the timing rows, so the scroll bar
    // stays and the first column is 192. At 462 the body is 424, the bar goes and the column
    // widens to 194. At 900 the rows have stopped growing, at 62 and 48, the same heights as in
    // the largest window.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tableHeight);
        const auto timing = Editor::timingTableLayout (1142, c.tableHeight, 38);
        const auto chart = Editor::noteChartLayout (1142, c.tableHeight, 38);
        EXPECT_EQ (timing.rowHeight, c.timingRowHeight);
        EXPECT_EQ (timing.columnWidths.front(), c.timingFirstWidth);
        EXPECT_EQ (chart.rowHeight, c.chartRowHeight);
    }

    // Narrow tables keep their minimum usable width instead of shrinking.
    EXPECT_EQ (Editor::timingTableLayout (100, 300, 38).columnWidths, (std::vector<int> { 68, 110, 110, 112 }));
    // The timing widths above add up to 400 though just 100 were offered; the chart's first column
    // likewise holds at 72.
    EXPECT_EQ (Editor::noteChartLayout (100, 300, 38).columnWidths.front(), 72);
}

//==============================================================================
TEST (EditorInitialSize, SavedStateBeatsTheFileWithinLimitsAndTheDisplay)
{
    // file is the size a settings file would supply, saved the one from a restored session if
    // there is one, and userAreaHeight the usable height of the display, empty when no display is
    // known. No display width is passed, so a display can lower the height alone.
    struct Case
    {
        const char* name;
        juce::Point<int> file;
        std::optional<juce::Point<int>> saved;
        std::optional<int> userAreaHeight;
        juce::Point<int> expected;
    };

    // The display's height counts less 70 pixels: 768 allows 698, and 930 allows exactly the
    // default 860. A 600-pixel display would allow 530, but the minimum of 620 wins. Without a
    // display only the limits apply, so 1300 becomes 1250.
    const Case cases[] {
        { "defaults on a tall display", { 1180, 860 }, std::nullopt, 1200, { 1180, 860 } },
        { "defaults on a 930-pixel display", { 1180, 860 }, std::nullopt, 930, { 1180, 860 } },
        { "768-pixel display", { 1180, 860 }, std::nullopt, 768, { 1180, 698 } },
        { "600-pixel display keeps the minimum", { 1180, 860 }, std::nullopt, 600, { 1180, 620 } },
        { "file out of range", { 900, 2000 }, std::nullopt, 1440, { 1040, 1250 } },
        { "saved state wins", { 1200, 700 }, juce::Point<int> { 1500, 900 }, 970, { 1500, 900 } },
        { "saved state above the limits", { 1200, 700 }, juce::Point<int> { 4000, 4000 }, 2000, { 1600, 1250 } },
        { "no display", { 1180, 1300 }, std::nullopt, std::nullopt, { 1180, 1250 } },
    };

    for (const auto& c : cases)
    {
        // A fresh processor for each case, so that a size saved in one cannot beat the file in the
        // next.
        ZentharCalculatorAudioProcessor processor;
        if (c.saved.has_value())
            processor.storeEditorSize (c.saved->x, c.saved->y);

        // The file's size is the fallback for a processor that has stored none. The expected value
        // covers this lookup and the choice after it together, so it does not say which of the two
        // applies a limit.
        const auto remembered = processor.getStoredEditorSize (c.file);
        EXPECT_EQ (RememberedSize::chooseInitialSize (remembered, c.userAreaHeight, Editor::sizeLimits), c.expected) << c.name;
    }
}

TEST_F (EditorFixture, ASizeRestoredWithTheSessionOpensTheNextEditor)
{
    ZentharCalculatorAudioProcessor saved;
    saved.storeEditorSize (1200, 900);
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);

    // The restore has to come before openEditor, because the editor picks its size while it is
    // being built. This processor has stored no size of its own, so 1200 x 900 can come only from
    // the blob.
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    auto& e = openEditor();
    // The expected size goes through DisplayRoom because the display of the machine running the
    // test may not have room for 900 pixels.
    EXPECT_EQ (juce::Point<int> (e.getWidth(), e.getHeight()), DisplayRoom::openingSize ({ 1200, 900 })) << DisplayRoom::describe();
}

TEST_F (EditorFixture, OpensAtTheDefaultSizeOnARealScreen)
{
    auto& e = openEditor();
    EXPECT_EQ (juce::Point<int> (e.getWidth(), e.getHeight()), DisplayRoom::defaultSize()) << DisplayRoom::describe();
    EXPECT_EQ (access->viewMode(), Editor::ViewMode::timing);
    EXPECT_TRUE (access->timingTable().isVisible());
    EXPECT_FALSE (access->noteChartTable().isVisible());
    EXPECT_EQ (access->copyButton().getButtonText(), "COPY TABLE");
    // The version is spelled out here, so this line has to change along with it.
    EXPECT_EQ (access->versionLabel().getText(), "v0.1.5");

    // The tables were configured after the size was set, so their own row
    // heights stand until the next resize.
    EXPECT_EQ (access->timingTable().getRowHeight(), 48);
    // For comparison, a resize to 1180 x 860 gives 42 and 34, as layoutCases expects.
    EXPECT_EQ (access->noteChartTable().getRowHeight(), 40);
}

TEST_F (EditorFixture, StoresNothingUntilResizedOnScreen)
{
    auto& e = openEditor();
    e.setSize (1300, 900); // not on screen yet

    EXPECT_TRUE (storedWidth().isVoid());
    // The file is written with a delay, so its absence alone would prove little right after the
    // resize. The properties in memory would already hold a size waiting to be written.
    EXPECT_FALSE (access->properties()->containsKey ("editorWidth"));
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (EditorFixture, ResizeOnScreenStoresTheLimitedSizeInStateAndFile)
{
    auto& e = openEditor();
    showEditor();

    // Storage and layout part ways here: 1600 x 1250 is remembered, while the footer still reaches
    // 1700 - 18 = 1682.
    e.setSize (1700, 1300); // a host that ignores the limits
    EXPECT_EQ (static_cast<int> (storedWidth()), 1600);
    EXPECT_EQ (static_cast<int> (storedHeight()), 1250);
    EXPECT_EQ (access->footerArea().getRight(), 1700 - 18) << "the layout still uses the whole window";

    e.setSize (1200, 900);
    EXPECT_EQ (static_cast<int> (storedWidth()), 1200);
    EXPECT_EQ (static_cast<int> (storedHeight()), 900);

    // The delayed write runs from the message loop, which a test has to turn itself; without
    // pumping, the file would not appear.
    ASSERT_TRUE (pumpMessagesUntil ([] { return settingsFile().exists(); }))
        << "the settings file is written after a short delay";
    const auto saved = juce::parseXML (settingsFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "PROPERTIES");

    // A separate PropertiesFile reads from disk, so the check does not depend on what the editor
    // still holds in memory. Of the two sizes set above, the later one must be there.
    juce::PropertiesFile reread (Editor::settingsFileOptions());
    EXPECT_EQ (reread.getIntValue ("editorWidth"), 1200);
    EXPECT_EQ (reread.getIntValue ("editorHeight"), 900);
}

TEST_F (EditorFixture, ClosingRightAfterAResizeStillWritesTheFile)
{
    auto& e = openEditor();
    showEditor();
    e.setSize (1111, 777);
    // No messages have been pumped since the resize, so the delayed write has had no chance to
    // run: closing itself must write the file. After this, access is stale until openEditor runs
    // again.
    editor.reset();

    juce::PropertiesFile reread (Editor::settingsFileOptions());
    EXPECT_EQ (reread.getIntValue ("editorWidth"), 1111);
    EXPECT_EQ (reread.getIntValue ("editorHeight"), 777);

    // The next editor of this processor opens at the size it remembers.
    openEditor();
    EXPECT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()), DisplayRoom::openingSize ({ 1111, 777 }))
        << DisplayRoom::describe();
}

TEST_F (EditorFixture, SizesWhileTheWindowComesUpAreRememberedOnlyOnceItIsUp)
{
    // While its window is being put on screen, the window system may resize
    // the editor to sizes nobody asked for: the native window's first size
    // raised to the minimum, or the client area before the frame is known.
    // Nothing is stored then; once the window is up, the size it has come to
    // is stored unless it is the one it opened at or the minimum, and a
    // window left at the minimum is given back the size it opened at.
    struct Case
    {
        // sizes are applied in order while the window comes up. stored says whether the last of
        // them is remembered, and shownOnceUp is the editor's size after the opening has ended.
        const char* name;
        std::vector<juce::Point<int>> sizes;
        bool stored;
        juce::Point<int> shownOnceUp;
    };

    // The editor opens at its default size, as high as the display allows.
    const auto opening = DisplayRoom::defaultSize();
    // The second case shares just its width with the minimum: it is not stored either, but the
    // window keeps it and is not put back. In the last case the minimum comes first and is
    // followed by 1300 x 900, and the later size is what counts.
    const Case cases[] {
        { "the minimum: the window's first size, raised", { { 1040, 620 } }, false, opening },
        { "the minimum width alone", { { 1040, 900 } }, false, { 1040, 900 } },
        { "the area inside a frame, then the opening size again", { opening - juce::Point<int> (6, 6), opening }, false, opening },
        { "a size set early, by the host or the user", { { 1040, 620 }, { 1300, 900 } }, true, { 1300, 900 } },
    };

    // The order matters: closing the editor can write the settings file, so deleting the file
    // first could let it come back and give the next case a remembered size.
    const auto forgetSize = [this] {
        editor.reset();
        settingsFile().deleteFile();
        processor.parameters.state.removeProperty ("editorWidth", nullptr);
        processor.parameters.state.removeProperty ("editorHeight", nullptr);
    };

    // The opening ends on the editor's timer, or when the editor is closed
    // before that: the same rule holds either way.
    for (const auto& c : cases)
        for (const auto closedWhileOpening : { false, true })
        {
            SCOPED_TRACE (closedWhileOpening ? "closed while opening" : "opening ended");
            auto& e = openEditor();
            putEditorOnScreen();

            for (const auto& size : c.sizes)
                e.setSize (size.x, size.y);

            EXPECT_TRUE (storedWidth().isVoid()) << c.name << ": stored while the window comes up";

            if (closedWhileOpening)
            {
                // The reference e is dead from here on, so this branch checks the file and leaves
                // the window's size to the other one. Closing writes at once, so no pumping is
                // needed.
                editor.reset();
                EXPECT_EQ (settingsFile().existsAsFile(), c.stored) << c.name;
            }
            else
            {
                // Ages the window before ending the opening by hand, so the timer is not waited
                // for.
                access->pretendCreatedAgo (windowUpMs);
                access->openingEnds();
                EXPECT_EQ (access->properties()->containsKey ("editorWidth"), c.stored) << c.name;
                EXPECT_EQ (juce::Point<int> (e.getWidth(), e.getHeight()), c.shownOnceUp) << c.name;
            }

            // Both branches meet here: the stored size belongs to the processor and can be read
            // whether or not the editor is still open.
            EXPECT_EQ (storedWidth().isVoid(), ! c.stored) << c.name;

            if (c.stored)
            {
                EXPECT_EQ (juce::Point<int> (storedWidth(), storedHeight()), c.sizes.back()) << c.name;
            }

            forgetSize();
        }

    // The editor's own timer ends the opening.
    auto& e = openEditor();
    // No age is faked this time: the window really is new, and pumping gives the editor's timer
    // the time to end the opening.
    putEditorOnScreen();
    e.setSize (1300, 900);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! storedWidth().isVoid(); }));
    forgetSize();

    // Once the window is up, the minimum is the user's size like any other.
    openEditor().setSize (1300, 900);
    showEditor();
    // The editor stood at 1300 x 900 before this, so going to the minimum is a real change;
    // setting the size it already has would not count as a resize.
    editor->setSize (1040, 620);
    EXPECT_EQ (juce::Point<int> (storedWidth(), storedHeight()), juce::Point<int> (1040, 620));
}

TEST_F (EditorFixture, ABrokenSettingsFileGivesTheDefaults)
{
    // XML cut off in the middle of an attribute, bytes that are not XML, and an empty file.
    for (const auto* content : { "<PROPERTIES><VALUE name=\"editorWidth\" val=", "\x01\x02 not a settings file", "" })
    {
        // The folder may not exist yet, and the file must be in place before openEditor, since the
        // editor reads it while opening.
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (content));

        auto& e = openEditor();
        EXPECT_EQ (juce::Point<int> (e.getWidth(), e.getHeight()), DisplayRoom::defaultSize()) << content << "; " << DisplayRoom::describe();
        // Closed before the next content is written, so that each editor meets only the file meant
        // for it.
        editor.reset();
    }
}

//==============================================================================
TEST_F (EditorFixture, ReadoutsFollowTheSwitchAndTheTempo)
{
    openEditor();

    struct Case
    {
        bool useHost;
        juce::String source;
        juce::Colour sourceColour;
        bool sliderEnabled;
        int sliderOpacity, captionOpacity; // out of 255
    };

    // 107 and 148 are opacities of 0.42 and 0.58 in 255ths (0.42 * 255 = 107.1). Comparing rounded
    // whole steps avoids float noise, as JUCE keeps a component's alpha in one byte.
    const Case cases[] {
        { true, "HOST BPM", palette::cyanBright, false, 107, 148 },
        { false, "MANUAL BPM", palette::gold, true, 255, 255 },
    };

    setParameter ("manualBpm", 97.25f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        setParameter ("useHost", c.useHost ? 1.0f : 0.0f);
        // Stands in for the editor's timer: the readouts take in the changed switch here.
        access->tick();

        EXPECT_EQ (access->tempoValueLabel().getText(), "97.25") << "no host tempo yet: the manual one shows";
        EXPECT_EQ (access->sourceValueLabel().getText(), c.source);
        EXPECT_EQ (access->sourceValueLabel().findColour (juce::Label::textColourId), c.sourceColour);
        EXPECT_EQ (access->bpmSlider().isEnabled(), c.sliderEnabled);
        EXPECT_EQ (juce::roundToInt (access->bpmSlider().getAlpha() * 255.0f), c.sliderOpacity);
        EXPECT_EQ (juce::roundToInt (access->manualCaptionLabel().getAlpha() * 255.0f), c.captionOpacity);
        EXPECT_EQ (access->statusLabel().getText(),
                   "Straight  |  dotted  |  triplet values from 97.25 BPM   |   click banner/logo for Note Chart");
    }
}

TEST_F (EditorFixture, RowsAreRebuiltOnlyWhenTheTempoMovesMoreThanAThousandth)
{
    // The tempo is captured before the editor opens, so its first rows are already built for 120.
    captureHostTempo (120.0);
    openEditor();
    // A fatal check, because front() on an empty vector is undefined.
    ASSERT_EQ (access->timingTableModel().rows.size(), 10u);
    // The first row is four beats: 4 * 60000 / 120 = 2000 ms, and 1000 / 2000 = 0.50 Hz. At 93.5
    // further down, 240000 / 93.5 = 2566.84 ms.
    EXPECT_EQ (access->timingTableModel().rows.front().normal, "2000.00 ms / 0.50 Hz");

    // A move of 0.0005 stays below the threshold, so lastBpm keeps 120.0. The next tempo is
    // therefore measured from 120.0, not from 120.0005, and its 0.002 triggers a rebuild. The
    // label shows two decimals and reads 120.00 either way, so lastBpm is what reveals it.
    captureHostTempo (120.0005);
    access->tick();
    EXPECT_DOUBLE_EQ (access->lastBpm(), 120.0);

    captureHostTempo (120.002);
    access->tick();
    EXPECT_DOUBLE_EQ (access->lastBpm(), 120.002);
    EXPECT_EQ (access->tempoValueLabel().getText(), "120.00");

    captureHostTempo (93.5);
    access->tick();
    EXPECT_EQ (access->timingTableModel().rows.front().normal, "2566.84 ms / 0.39 Hz");
    EXPECT_EQ (access->tempoValueLabel().getText(), "93.50");
}

TEST_F (EditorFixture, BannerAndLogoCardClicksSwitchTheView)
{
    openEditor();
    const auto banner = access->bannerArea();
    auto& timing = access->timingTable();
    auto& chart = access->noteChartTable();
    const juce::String chartHint ("Note Frequency Chart   |   A4 = 440 Hz   |   click banner/logo to return");

    // The selection is a marker: it survives clicks that do not switch the view, and a switch
    // clears it.
    timing.selectRow (2);
    // A rectangle contains its left and top edges but not its right and bottom ones, so at x =
    // getRight() the click is one pixel past the banner.
    click ({ banner.getRight(), banner.getCentreY() }); // the right edge is outside
    click ({ 700, 500 }); // the table panel
    EXPECT_EQ (access->viewMode(), Editor::ViewMode::timing);
    EXPECT_EQ (timing.getSelectedRow(), 2);

    click ({ banner.getX(), banner.getY() }); // the left and top edges are inside
    EXPECT_EQ (access->viewMode(), Editor::ViewMode::noteChart);
    // The hidden table must be disabled as well as invisible; the || makes the check fail if
    // either still holds.
    EXPECT_FALSE (timing.isVisible() || timing.isEnabled());
    EXPECT_TRUE (chart.isVisible() && chart.isEnabled());
    EXPECT_EQ (timing.getSelectedRow(), -1);
    EXPECT_EQ (access->statusLabel().getText(), chartHint);

    chart.selectRow (4);
    click (access->logoCardArea().getCentre());
    EXPECT_EQ (access->viewMode(), Editor::ViewMode::timing);
    EXPECT_TRUE (timing.isVisible() && timing.isEnabled());
    EXPECT_FALSE (chart.isVisible() || chart.isEnabled());
    EXPECT_EQ (chart.getSelectedRow(), -1);
    EXPECT_TRUE (access->statusLabel().getText().startsWith ("Straight  |  dotted"));
}

TEST_F (EditorFixture, LogoAndBrandLabelsLetClicksThrough)
{
    openEditor();
    // getComponentAt finds nothing in an invisible component, so the editor is made visible; it
    // needs no window for this.
    editor->setVisible (true);

    for (juce::Component* c : { static_cast<juce::Component*> (&access->logo()), static_cast<juce::Component*> (&access->brandNameLabel()), static_cast<juce::Component*> (&access->brandSubLabel()) })
    {
        // These are bounds within the editor, so their centre can be passed to getComponentAt
        // unchanged. Getting the editor back means that the child declined the hit.
        const auto centre = c->getBounds().getCentre();
        EXPECT_EQ (editor->getComponentAt (centre), editor.get()) << "clicks at " << centre.toString() << " must reach the editor";
    }
}

//==============================================================================
TEST_F (EditorFixture, CopiesTheTimingTableAtTheEffectiveTempo)
{
    openEditor();
    access->copyButton().onClick();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), expectedText ("timing-120.txt"));

    // There is no tick between this and the copy, so the copy has to read the current tempo itself
    // and not reuse the rows last shown.
    captureHostTempo (93.5);
    access->copyButton().onClick();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), expectedText ("timing-93.5.txt"));

    // The processor still holds the host's 93.5, and the manual tempo has not been touched, so
    // going back to the 120 text shows that the switch alone picks the source.
    setParameter ("useHost", 0.0f);
    access->copyButton().onClick();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), expectedText ("timing-120.txt")) << "switch off: the manual tempo";

    setParameter ("manualBpm", 140.0f);
    access->copyButton().onClick();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), expectedText ("timing-140.txt"));
}

TEST_F (EditorFixture, CopiesTheChartInTheChartView)
{
    openEditor();
    click (access->bannerArea().getCentre());
    access->copyButton().onClick();

    const auto text = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_EQ (text, expectedText ("chart.txt"));
    // fromLines adds an empty entry after the final line feed, so 16 lines give 17 entries.
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 17) << "16 lines, each ending with a line feed";

    click (access->bannerArea().getCentre());
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), text) << "switching views copies nothing";
}

TEST_F (EditorFixture, CopiedShowsForEighteenTicksAfterTheLastCopy)
{
    openEditor();
    auto& button = access->copyButton();

    // The test pumps no messages, so the editor's own timer cannot add ticks to the ones counted
    // here.
    button.onClick();
    for (int i = 0; i < 10; ++i)
        access->tick();
    EXPECT_EQ (button.getButtonText(), "COPIED");

    button.onClick(); // restarts the count
    // Together with the 10 ticks before the second copy this makes 27, well past 18, so COPIED
    // still showing means that the count did start over. Of the new 18, one is left.
    for (int i = 0; i < 17; ++i)
        access->tick();
    EXPECT_EQ (button.getButtonText(), "COPIED");
    EXPECT_EQ (access->copyFeedbackTicks(), 1);

    access->tick();
    EXPECT_EQ (button.getButtonText(), "COPY TABLE");
    // One tick more than needed: the count has to stop at 0 and not run below it.
    access->tick();
    EXPECT_EQ (access->copyFeedbackTicks(), 0);
}
