#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/EditorTestAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace
{
using Editor = ZentharCalculatorAudioProcessorEditor;
using View = Editor::ViewMode;

/** How far one channel of a pixel may differ between the picture from the
    cache and the one painted directly. Where the framework's own image type
    is its software renderer (Linux), not at all. Where it is the system's
    (CoreGraphics on macOS), the cached copy and the direct painting may
    round anti-aliased edges apart by a few levels; a stale or wrong picture
    differs by far more, over whole areas. */
#if JUCE_MAC || JUCE_IOS || JUCE_WINDOWS
constexpr int channelTolerance = 6;
#else
constexpr int channelTolerance = 0;
#endif

/** How far a table header or row painted from its picture may differ from
    the whole window painted directly. JUCE 8 and later place a shape on the
    renderer's sub-pixel grid after adding, in floats, how far it lies from
    the painted area's top; a picture starts at its component's top, so an
    edge can land one level apart (JUCE's own painting of the tables differs
    so between a repaint of their area and one of the whole window). A
    picture kept too long differs by far more. */
#if JUCE_MAJOR_VERSION >= 8
constexpr int tablePictureTolerance = juce::jmax (channelTolerance, 1);
#else
constexpr int tablePictureTolerance = channelTolerance;
#endif

/** The whole window with its children, painted at a display scale into a
    canvas of the physical size, of the image type the picture cache keeps
    its picture in (the framework's default), so that the picture from the
    cache and the one painted directly come from the same renderer. */
juce::Image paintWindow (Editor& editor, float scale)
{
    juce::Image image (juce::Image::ARGB,
                       juce::roundToInt ((float) editor.getWidth() * scale),
                       juce::roundToInt ((float) editor.getHeight() * scale),
                       true,
                       juce::NativeImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    editor.paintEntireComponent (g, false);
    return image;
}

/** Passes when two pictures agree on every channel of every pixel, within
    the tolerance. */
testing::AssertionResult samePixels (const juce::Image& actual, const juce::Image& expected, int tolerance = channelTolerance)
{
    if (actual.getBounds() != expected.getBounds())
        return testing::AssertionFailure() << "sizes differ: " << actual.getBounds().toString() << " vs " << expected.getBounds().toString();

    int numDifferent = 0, largest = 0;
    juce::Point<int> first;

    for (int y = 0; y < actual.getHeight(); ++y)
    {
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const auto a = actual.getPixelAt (x, y), e = expected.getPixelAt (x, y);
            const auto difference = juce::jmax (std::abs (a.getAlpha() - e.getAlpha()), std::abs (a.getRed() - e.getRed()), std::abs (a.getGreen() - e.getGreen()), std::abs (a.getBlue() - e.getBlue()));
            largest = juce::jmax (largest, difference);

            if (difference > tolerance && numDifferent++ == 0)
                first = { x, y };
        }
    }

    if (numDifferent == 0)
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << numDifferent << " pixels differ by up to " << largest << ", the first at " << first.toString()
                                       << ": 0x" << actual.getPixelAt (first.x, first.y).toDisplayString (true) << " instead of 0x"
                                       << expected.getPixelAt (first.x, first.y).toDisplayString (true);
}

/** Sends the mouse over a point of a component, or off it. The component
    must be on the desktop: it asks whether the mouse is over it through the
    window it is in. */
void moveMouse (juce::Component& target, std::optional<juce::Point<int>> over)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto at = over.value_or (juce::Point<int>()).toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, at, now, 0, false);

    if (over.has_value())
    {
        target.mouseEnter (event);
        target.mouseMove (event);
    }
    else
    {
        target.mouseExit (event);
    }
}

juce::Point<int> columnCentre (juce::TableHeaderComponent& header, int columnId)
{
    return { header.getColumnPosition (header.getIndexOfColumnId (columnId, true)).getCentreX(), header.getHeight() / 2 };
}

class EditorBackdrop : public testing::Test
{
protected:
    /** The window painted as it was before the backdrop image: every shape
        painted directly, and nothing skipped under the components that are
        marked opaque (the editor, the table headers and rows), so a part
        that does not cover its area shows here. */
    juce::Image paintAsBefore (float scale)
    {
        std::vector<juce::Component*> opaque;
        const auto collect = [&opaque] (juce::Component* component) {
            if (component != nullptr && component->isOpaque())
                opaque.push_back (component);
        };

        collect (&editor);
        for (auto* table : { &access.timingTable(), &access.noteChartTable() })
        {
            collect (&table->getHeader());
            for (int row = 0; row < table->getNumRows(); ++row)
                collect (table->getComponentForRowNumber (row));
        }

        for (auto* component : opaque)
            component->setOpaque (false);

        access.setUseBackdropImage (false);
        auto image = paintWindow (editor, scale);
        access.setUseBackdropImage (true);

        for (auto* component : opaque)
            component->setOpaque (true);

        return image;
    }

    void setParameter (const char* id, float realValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    /** Paints until the backdrop image is in use: the first paint at a new
        size or scale paints directly, the next one builds the image. */
    juce::Image paintWithWarmImage (float scale = 1.0f)
    {
        access.setUseBackdropImage (true);
        paintWindow (editor, scale);
        return paintWindow (editor, scale);
    }

    ZentharCalculatorAudioProcessor processor;
    Editor editor { processor };
    EditorTestAccess access { editor };
};
}

//==============================================================================
// One editor runs through the cases in order, so each case also checks that
// the image left by the one before was replaced.
TEST_F (EditorBackdrop, ImageAndDirectPaintingGiveTheSamePixels)
{
    struct Case
    {
        int width, height;
        View view;
        float scale;
        int imageWidth; // one pixel per physical pixel; none at a fractional scale
    };

    const Case cases[] {
        { 1180, 860, View::timing, 1.0f, 1180 },
        { 1180, 860, View::noteChart, 1.0f, 1180 },
        { 1180, 860, View::noteChart, 2.0f, 2360 },
        { 1040, 620, View::noteChart, 1.0f, 1040 },
        { 1040, 620, View::timing, 1.0f, 1040 },
        { 1600, 1250, View::timing, 1.0f, 1600 },
        { 1600, 1250, View::noteChart, 1.0f, 1600 },
        { 1040, 620, View::timing, 1.5f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + (c.view == View::timing ? " timing" : " chart")
                      + " at scale " + juce::String (c.scale));

        // The transform tells the editor the scale it is shown at, as a host
        // scaling the editor does; the canvas is painted at that scale.
        access.showView (c.view);
        editor.setSize (c.width, c.height);
        editor.setTransform (juce::AffineTransform::scale (c.scale));
        access.tick();

        const auto direct = paintAsBefore (c.scale);
        paintWindow (editor, c.scale);
        EXPECT_TRUE (samePixels (paintWindow (editor, c.scale), direct)) << "paint that builds the image";
        EXPECT_TRUE (samePixels (paintWindow (editor, c.scale), direct)) << "paint from the built image";
        EXPECT_EQ (access.backdropImage().getWidth(), c.imageWidth);
    }
}

TEST_F (EditorBackdrop, ImageSurvivesTicksTempoAndViewButNotSizeScaleOrBanner)
{
    editor.setSize (1180, 860);
    paintWithWarmImage();
    const auto built = access.backdropImage();
    ASSERT_TRUE (built.isValid());

    for (int i = 0; i < 3; ++i)
        access.tick();
    setParameter (ZentharCalculatorAudioProcessor::useHostId, 0.0f);
    setParameter (ZentharCalculatorAudioProcessor::manualBpmId, 97.5f);
    access.tick();
    access.showView (View::noteChart);
    paintWindow (editor, 1.0f);
    EXPECT_EQ (access.backdropImage(), built) << "nothing the ticks show belongs to the image";

    struct Change
    {
        const char* name;
        std::function<void()> apply;
        float scale;
    };

    const Change changes[] {
        { "size", [this] { editor.setSize (1200, 860); }, 1.0f },
        { "display scale", [] {}, 2.0f },
        { "banner picture", [this] { access.bannerImage() = juce::Image(); }, 2.0f },
    };

    for (const auto& change : changes)
    {
        const auto before = access.backdropImage();
        change.apply();
        paintWithWarmImage (change.scale);
        EXPECT_NE (access.backdropImage(), before) << change.name;

        EXPECT_TRUE (samePixels (paintWindow (editor, change.scale), paintAsBefore (change.scale))) << change.name;
    }
}

//==============================================================================
// The table headers and rows show pictures of themselves. Each change below
// alters what a header or a row shows; every paint after it must show it as
// painted directly, though the pictures from before it were built and in
// use. One editor runs through the changes in order, on the desktop, so
// that the mouse can be over its header (the framework lets go of the
// pictures of a component taken off the desktop or hidden).
TEST_F (EditorBackdrop, TablePicturesAreMadeAnewWhenWhatTheyShowChanges)
{
    auto& timing = access.timingTable();
    auto& chart = access.noteChartTable();
    auto& timingHeader = timing.getHeader();
    using Processor = ZentharCalculatorAudioProcessor;

    editor.setSize (1180, 860);
    editor.addToDesktop (0);
    editor.setVisible (true);
    for (const auto view : { View::noteChart, View::timing })
    {
        access.showView (view);
        access.tick();
        paintWithWarmImage();
    }

    struct Change
    {
        const char* name;
        std::function<void()> apply;
        float scale = 1.0f;
    };

    const Change changes[] {
        { "window size", [this] { editor.setSize (1250, 900); } },
        { "row selected", [&timing] { timing.selectRow (3); } },
        { "mouse over a header column", [&timingHeader] { moveMouse (timingHeader, columnCentre (timingHeader, 3)); } },
        { "mouse off the header", [&timingHeader] { moveMouse (timingHeader, std::nullopt); } },
        { "column moved", [&timingHeader] { timingHeader.moveColumn (4, 1); } },
        { "column hidden", [&timingHeader] { timingHeader.setColumnVisible (2, false); } },
        { "column resized", [&timingHeader] { timingHeader.setColumnWidth (1, 260); } },
        { "rows' texts", [this] { setParameter (Processor::useHostId, 0.0f); setParameter (Processor::manualBpmId, 97.5f); } },
        { "fewer rows", [this] { access.timingTableModel().rows.resize (6); } },
        { "other view, its table resized while hidden", [this] { access.showView (View::noteChart); } },
        { "smaller window", [this] { editor.setSize (1040, 620); } },
        { "rows scrolled", [&chart] { chart.scrollToEnsureRowIsOnscreen (NoteChartTableModel::numNotes - 1); } },
        { "display scale", [] {}, 2.0f },
    };

    // The tables' part of the window: the backdrop around them has pictures
    // of its own, tested above.
    float scale = 1.0f;
    const auto tablesIn = [this, &scale] (const juce::Image& window) {
        return window.getClippedImage ((access.tableCardArea().toFloat() * scale).getSmallestIntegerContainer());
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        auto& shownTable = access.viewMode() == View::timing ? timing : chart;

        const auto before = tablesIn (paintAsBefore (scale));
        paintWithWarmImage (scale);
        // Rows the table keeps ready below its visible ones are not painted.
        for (auto* part : EditorTestAccess::tableParts (shownTable))
        {
            if (shownTable.getLocalBounds().intersects (shownTable.getLocalArea (part, part->getLocalBounds())))
            {
                ASSERT_TRUE (EditorTestAccess::pictureOf (*part).isValid()) << "the pictures from before the change are in use";
            }
        }

        change.apply();
        access.tick();
        scale = change.scale;

        std::vector<juce::Image> shown;
        for (int i = 0; i < 3; ++i)
            shown.push_back (tablesIn (paintWindow (editor, scale)));

        const auto expected = tablesIn (paintAsBefore (scale));
        ASSERT_FALSE (samePixels (expected, before)) << "the change shows";

        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE (samePixels (shown[i], expected, tablePictureTolerance)) << "paint " << i + 1 << " after the change";
    }
}
