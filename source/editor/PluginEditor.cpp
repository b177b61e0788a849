// The editor and everything it draws with, in this order: the palette and the
// font factory; the two table models (timing rows, note chart); the look and
// feel; the logo; then the editor itself: construction and the settings file,
// layout (which hands every size to the remembered size), the refresh timer
// and view switching, the clipboard, and painting (its static layers, the
// table headers and rows through the picture cache, PictureCache.cpp).

#include "PluginEditor.h"

#include "../common/NumberText.h"
#include "../common/SettingsFile.h"
#include "../common/SettingsFolder.h"

#include <BinaryData.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace
{
//==============================================================================
const juce::Colour cyanBright { 0xff70fff7 };
const juce::Colour gold { 0xffffc54d };
const juce::Colour purple { 0xffd477ff };

// Every text of the interface is set this much wider than the typeface's
// own spacing, as a fraction of the font height.
constexpr float extraKerning = 0.015f;

// A font of the default sans-serif typeface with the interface's letter
// spacing; styleFlags takes juce::Font::plain or juce::Font::bold.
juce::Font makeFont (float height, int styleFlags)
{
#if JUCE_MAJOR_VERSION >= 8
    juce::Font font (juce::FontOptions (height, styleFlags));
#else
    juce::Font font (height, styleFlags);
#endif
    font.setExtraKerningFactor (extraKerning);
    return font;
}

//==============================================================================
// Timing table: the note value, then its three lengths.
constexpr int firstColumnId = 1; // both tables: the column of row names
constexpr int noteValueColumnId = firstColumnId;
constexpr int normalColumnId = 2;
constexpr int dottedColumnId = 3;
constexpr int tripletColumnId = 4;

//==============================================================================
// Table rows of both tables: stripes, the selection marks and the grid.
constexpr int selectionBarWidth = 2;
constexpr float separatorInset = 5.0f;

void paintStripe (juce::Graphics& g, int rowNumber, int width, int height)
{
    const auto isOdd = (rowNumber & 1) != 0;
    g.setColour (juce::Colour (isOdd ? 0xff0d1e2b : 0xff091722));
    g.fillRect (0, 0, width, height);
}

void paintSelectionAndBottomLine (juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (rowIsSelected)
    {
        g.setColour (juce::Colour (0x0e2be4dc));
        g.fillRect (0, 0, width, height);
        g.setColour (juce::Colour (0x612be4dc));
        g.fillRect (0, 0, selectionBarWidth, height);
    }

    g.setColour (juce::Colour (0xad213643));
    g.drawHorizontalLine (height - 1, 0.0f, (float) width);
}

void paintColumnSeparator (juce::Graphics& g, int width, int height)
{
    const auto bottom = (float) height - separatorInset;

    if (bottom > separatorInset)
    {
        g.setColour (juce::Colour (0xb8213643));
        g.drawVerticalLine (width - 1, separatorInset, bottom);
    }
}

//==============================================================================
// Note chart: rows are pitch classes from C, columns after the first are
// octaves from 0.
constexpr int noteColumnId = firstColumnId;
constexpr int firstOctaveColumnId = 2;
constexpr double concertPitchHz = 440.0;
constexpr int concertPitchNoteNumber = 69;

bool isSharp (int rowNumber)
{
    switch (rowNumber)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

// Equal-tempered frequency of a pitch class (0 = C) in an octave, where
// C4 is note number 60 and A4 sounds at 440 Hz.
double noteFrequency (int noteIndex, int octave)
{
    const auto noteNumber = noteIndex + 12 * octave + 12;
    return std::exp2 ((noteNumber - concertPitchNoteNumber) / 12.0) * concertPitchHz;
}

juce::String octaveTitle (int octave)
{
    return "OCTAVE " + juce::String (octave);
}

//==============================================================================
juce::Colour headerTitleColour (const juce::String& columnName, int columnId)
{
    if (columnName.startsWithIgnoreCase ("OCTAVE"))
        return gold;

    switch (columnId)
    {
        case normalColumnId:
            return cyanBright;
        case dottedColumnId:
            return gold;
        case tripletColumnId:
            return purple;
        default:
            return juce::Colour (0xffeef7fa);
    }
}
}

//==============================================================================
TimingTableModel::TimingTableModel() = default;

TimingTableModel::~TimingTableModel() = default;

int TimingTableModel::getNumRows()
{
    return (int) rows.size();
}

void TimingTableModel::paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected)
{
    paintStripe (g, rowNumber, width, height);
    paintSelectionAndBottomLine (g, width, height, rowIsSelected);
}

void TimingTableModel::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (rowNumber, getNumRows()))
        return;

    const auto& row = rows[(size_t) rowNumber];
    const auto isLabel = columnId == noteValueColumnId;

    juce::String text;
    auto colour = juce::Colour (0xedeef7fa);

    switch (columnId)
    {
        case noteValueColumnId:
            text = row.label;
            break;
        case normalColumnId:
            text = row.normal;
            colour = juce::Colour (0xeeddf4f6);
            break;
        case dottedColumnId:
            text = row.dotted;
            colour = juce::Colour (0xeeedf3ec);
            break;
        case tripletColumnId:
            text = row.triplet;
            colour = juce::Colour (0xeeeaecf8);
            break;
        default:
            break;
    }

    g.setColour (colour);
    g.setFont (isLabel ? makeFont (15.5f, juce::Font::bold) : makeFont (15.0f, juce::Font::plain));

    const auto textArea = juce::Rectangle<int> (0, 0, width, height).reduced (isLabel ? 12 : 10, 4);
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, isLabel ? 2 : 1, 0.92f);

    paintColumnSeparator (g, width, height);
}

juce::String TimingTableModel::describeRow (int rowNumber) const
{
    if (! juce::isPositiveAndBelow (rowNumber, (int) rows.size()))
        return {};

    const auto& row = rows[(size_t) rowNumber];
    return row.label + "\t" + row.normal + "\t" + row.dotted + "\t" + row.triplet;
}

void TimingTableModel::addColumns (juce::TableHeaderComponent& header)
{
    header.addColumn ("NOTE VALUE", noteValueColumnId, 180, 120, 320);
    header.addColumn ("NORMAL", normalColumnId, 300, 180, 500);
    header.addColumn ("DOTTED", dottedColumnId, 300, 180, 500);
    header.addColumn ("TRIPLET", tripletColumnId, 300, 180, 500);
    header.setStretchToFitActive (true);
}

//==============================================================================
NoteChartTableModel::NoteChartTableModel() = default;

NoteChartTableModel::~NoteChartTableModel() = default;

int NoteChartTableModel::getNumRows()
{
    return numNotes;
}

void NoteChartTableModel::paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected)
{
    paintStripe (g, rowNumber, width, height);

    if (isSharp (rowNumber))
    {
        g.setColour (juce::Colour (0x05d477ff));
        g.fillRect (0, 0, width, height);
    }

    paintSelectionAndBottomLine (g, width, height, rowIsSelected);
}

void NoteChartTableModel::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (rowNumber, numNotes))
        return;

    const auto cell = juce::Rectangle<int> (0, 0, width, height);

    if (columnId == noteColumnId)
    {
        g.setColour (cyanBright.withAlpha ((juce::uint8) 0xf0));
        g.setFont (makeFont (15.5f, juce::Font::bold));
        g.drawFittedText (noteNames()[(size_t) rowNumber], cell.reduced (12, 3), juce::Justification::centredLeft, 1, 0.88f);
    }
    else
    {
        const auto octave = columnId - firstOctaveColumnId;
        const auto text = juce::isPositiveAndBelow (octave, numOctaves) ? NumberText::formatTwoDecimals (noteFrequency (rowNumber, octave)) : juce::String();

        g.setColour (juce::Colour (0xededf4ee));
        g.setFont (makeFont (13.6f, juce::Font::plain));
        g.drawFittedText (text, cell.reduced (5, 3), juce::Justification::centred, 1, 0.88f);
    }

    paintColumnSeparator (g, width, height);
}

juce::String NoteChartTableModel::describeRow (int) const
{
    return {};
}

void NoteChartTableModel::addColumns (juce::TableHeaderComponent& header)
{
    header.addColumn ("NOTE", noteColumnId, 90, 70, 130);

    for (int octave = 0; octave < numOctaves; ++octave)
        header.addColumn (octaveTitle (octave), firstOctaveColumnId + octave, 100, 70, 150);

    header.setStretchToFitActive (true);
}

juce::String NoteChartTableModel::buildClipboardText() const
{
    juce::String text;
    text << "Zenthar Calculator - Note Frequency Chart\n"
         << "A4 = 440 Hz\n\n"
         << "NOTE";

    for (int octave = 0; octave < numOctaves; ++octave)
        text << "\t" << octaveTitle (octave);

    text << "\n";

    for (int note = 0; note < numNotes; ++note)
    {
        text << noteNames()[(size_t) note];

        for (int octave = 0; octave < numOctaves; ++octave)
            text << "\t" << NumberText::formatTwoDecimals (noteFrequency (note, octave));

        text << "\n";
    }

    return text;
}

const std::array<juce::String, NoteChartTableModel::numNotes>& NoteChartTableModel::noteNames()
{
    static const std::array<juce::String, numNotes> names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

//==============================================================================
ZentharLookAndFeel::ZentharLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colour (0xff2be4dc));
    setColour (juce::Slider::trackColourId, juce::Colour (0xbf2be4dc));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xff1a2c36));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff08141d));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffeef7fa));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x292be4dc));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff10232f));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xff2be4dc));
    setColour (juce::TextButton::textColourOnId, cyanBright);
}

void ZentharLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                               juce::Button& button,
                                               const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted,
                                               bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 8.0f;
    const auto area = button.getLocalBounds().toFloat().reduced (1.0f);

    auto base = juce::Colour (0xff10232f);

    if (shouldDrawButtonAsDown)
        base = base.brighter (0.16f);
    else if (shouldDrawButtonAsHighlighted)
        base = base.brighter (0.08f);

    g.setGradientFill (juce::ColourGradient (base.brighter (0.04f), area.getTopLeft(), base.darker (0.14f), area.getBottomRight(), false));
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (juce::Colour (shouldDrawButtonAsHighlighted ? 0xf22be4dc : 0x852be4dc));
    g.drawRoundedRectangle (area, cornerSize, shouldDrawButtonAsHighlighted ? 1.4f : 1.0f);
}

void ZentharLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted, bool)
{
    g.setColour (shouldDrawButtonAsHighlighted ? cyanBright : juce::Colour (0xff2be4dc));
    g.setFont (makeFont (15.0f, juce::Font::bold));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (10, 4), juce::Justification::centred, 1);
}

void ZentharLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted, bool)
{
    constexpr int largestBox = 24;
    constexpr float boxMargin = 2.0f;
    constexpr float cornerSize = 5.0f;
    constexpr int labelGap = 7;

    const auto isOn = button.getToggleState();
    const auto boxStrip = juce::jmin (button.getWidth(), button.getHeight(), largestBox);
    const auto box = juce::Rectangle<int> (0, 0, boxStrip, button.getHeight()).toFloat().reduced (boxMargin);

    g.setColour (juce::Colour (isOn ? 0xeb2be4dc : 0xff293a45));
    g.fillRoundedRectangle (box, cornerSize);

    if (isOn)
        g.setColour (cyanBright);
    else
        g.setColour (juce::Colour (shouldDrawButtonAsHighlighted ? 0xf29eafb8 : 0x999eafb8));

    g.drawRoundedRectangle (box, cornerSize, 1.1f);

    if (isOn)
    {
        const auto at = [&box] (float x, float y) { return box.getRelativePoint (x, y); };

        juce::Path tick;
        tick.startNewSubPath (at (0.24f, 0.52f));
        tick.lineTo (at (0.43f, 0.7f));
        tick.lineTo (at (0.78f, 0.3f));

        g.setColour (juce::Colour (0xff02070c));
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (juce::Colour (button.isEnabled() ? 0xffeef7fa : 0x739eafb8));
    g.setFont (makeFont (14.0f, juce::Font::bold));

    auto labelArea = button.getLocalBounds().withTrimmedLeft (boxStrip);
    labelArea.removeFromLeft (labelGap);
    g.drawFittedText (button.getButtonText(), labelArea, juce::Justification::centredLeft, 1);
}

void ZentharLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const auto width = header.getWidth(), height = header.getHeight();

    headerBackground.draw (g, { { width, height } }, [width, height] (juce::Graphics& pictureGraphics) {
                               pictureGraphics.setGradientFill (juce::ColourGradient (juce::Colour (0xff142a39), 0.0f, 0.0f, juce::Colour (0xff0b1924), 0.0f, (float) height, false));
                               pictureGraphics.fillRect (0, 0, width, height);

                               pictureGraphics.setColour (juce::Colour (0x3d2be4dc));
                               pictureGraphics.drawLine (0.0f, (float) height - 1.0f, (float) width, (float) height - 1.0f, 1.0f); });
}

void ZentharLookAndFeel::drawTableHeaderColumn (juce::Graphics& g,
                                                juce::TableHeaderComponent&,
                                                const juce::String& columnName,
                                                int columnId,
                                                int width,
                                                int height,
                                                bool isMouseOver,
                                                bool isMouseDown,
                                                int)
{
    if (isMouseOver || isMouseDown)
    {
        g.setColour (juce::Colour (isMouseDown ? 0x12ffffff : 0x09ffffff));
        g.fillRect (0, 0, width, height);
    }

    const auto titleColour = headerTitleColour (columnName, columnId);
    const auto titleArea = juce::Rectangle<int> (10, 3, juce::jmax (0, width - 20), juce::jmax (0, height - 6));
    const auto isFirstColumn = columnId == firstColumnId;

    g.setColour (titleColour);
    g.setFont (makeFont (15.5f, juce::Font::bold));
    g.drawFittedText (columnName, titleArea, isFirstColumn ? juce::Justification::centredLeft : juce::Justification::centred, 1);

    if (columnId > firstColumnId)
    {
        auto strip = titleArea.toFloat();
        const auto bar = strip.removeFromBottom (juce::jmin (2.0f, strip.getHeight()))
                             .withSizeKeepingCentre (juce::jmin (70.0f, 0.45f * strip.getWidth()), 1.0f);

        g.setColour (titleColour.withAlpha ((juce::uint8) 0xa6));
        g.fillRoundedRectangle (bar, 0.5f);
    }

    if (height - 6 > 6)
    {
        g.setColour (juce::Colour (0xbf213643));
        g.fillRect (juce::Rectangle<float> ((float) width - 1.0f, 6.0f, 1.0f, (float) height - 12.0f));
    }
}

//==============================================================================
QuandrelLogoComponent::QuandrelLogoComponent()
{
    setInterceptsMouseClicks (false, false);
}

void QuandrelLogoComponent::paint (juce::Graphics& g)
{
    constexpr float margin = 7.0f;
    constexpr float dotSize = 3.0f;

    const auto area = getLocalBounds().toFloat().reduced (margin);
    const auto centre = area.getCentre();
    const auto radius = 0.43f * juce::jmin (area.getWidth(), area.getHeight());

    // A point given as an offset from the centre in multiples of the radius.
    const auto at = [centre, radius] (float dx, float dy) { return centre + juce::Point<float> (dx, dy) * radius; };
    const auto circle = [centre] (float r) { return juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre); };

    g.setColour (juce::Colour (0x1a2be4dc));
    g.fillEllipse (circle (radius));

    g.setColour (juce::Colour (0x422be4dc));
    g.drawEllipse (circle (radius), 1.0f);
    g.drawEllipse (circle (0.72f * radius), 0.8f);

    juce::Path triangle;
    triangle.startNewSubPath (at (0.0f, -1.04f));
    triangle.lineTo (at (-0.93f, 0.72f));
    triangle.lineTo (at (0.93f, 0.72f));
    triangle.closeSubPath();

    g.setColour (juce::Colour (0xc72be4dc));
    g.strokePath (triangle, juce::PathStrokeType (1.35f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::Path diamond;
    diamond.startNewSubPath (at (0.0f, -0.72f));
    diamond.lineTo (at (-0.58f, 0.0f));
    diamond.lineTo (at (0.0f, 0.72f));
    diamond.lineTo (at (0.58f, 0.0f));
    diamond.closeSubPath();

    g.setColour (cyanBright.withAlpha ((juce::uint8) 0xe0));
    g.strokePath (diamond, juce::PathStrokeType (1.65f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::Path eye;
    eye.startNewSubPath (at (-0.55f, 0.0f));
    eye.cubicTo (at (-0.24f, -0.3f), at (0.24f, -0.3f), at (0.55f, 0.0f));
    eye.cubicTo (at (0.24f, 0.3f), at (-0.24f, 0.3f), at (-0.55f, 0.0f));
    eye.closeSubPath();

    g.setColour (purple.withAlpha ((juce::uint8) 0xbd));
    g.strokePath (eye, juce::PathStrokeType (1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (cyanBright);
    g.fillEllipse (circle (0.115f * radius));

    g.setColour (juce::Colour (0xff02070c));
    g.fillEllipse (circle (0.043f * radius));

    for (int i = 0; i < 8; ++i)
    {
        const auto angle = juce::MathConstants<float>::pi * 0.25f * (float) i;
        const auto dotCentre = at (0.87f * std::cos (angle), 0.87f * std::sin (angle));

        g.setColour ((i % 2 == 0) ? cyanBright.withAlpha ((juce::uint8) 0xad) : purple.withAlpha ((juce::uint8) 0xad));
        g.fillEllipse (juce::Rectangle<float> (dotSize, dotSize).withCentre (dotCentre));
    }
}

//==============================================================================
namespace
{
constexpr int refreshPeriodMs = 66;
constexpr int copyFeedbackDurationTicks = 18;
constexpr double rowRebuildThresholdBpm = 0.001;
constexpr int settingsSaveDelayMs = 500;

const juce::String copiedText ("COPIED");
const juce::String chartHint ("Note Frequency Chart   |   A4 = 440 Hz   |   click banner/logo to return");

juce::String timingHint (const juce::String& bpmText)
{
    return "Straight  |  dotted  |  triplet values from " + bpmText + " BPM   |   click banner/logo for Note Chart";
}

/** Heights and gaps that step up with the window height. */
struct HeightSteps
{
    int bannerGap, stripHeight, stripGap, footerHeight, footerGap, copyInset;
};

HeightSteps heightStepsFor (int height)
{
    if (height >= 820)
        return { 14, 132, 18, 28, 6, 17 };
    if (height >= 740)
        return { 9, 118, 11, 28, 6, 12 };
    if (height >= 700)
        return { 6, 108, 7, 28, 6, 9 };
    return { 6, 108, 7, 22, 2, 9 };
}

/** How a table's rows and columns share the space it gets. */
struct TableSizing
{
    int numRows, tallRowThreshold, shortRowHeight, maxRowHeight, minUsableWidth;
};

constexpr TableSizing timingSizing { ZentharCalculatorAudioProcessor::numTimingRows, 424, 42, 62, 400 };
constexpr TableSizing chartSizing { NoteChartTableModel::numNotes, 412, 34, 48, 700 };

constexpr int headerHeight = 38;
constexpr int scrollBarEdgeAllowance = 14, plainEdgeAllowance = 2;

/** The row height for a table, and the width its columns may use. */
std::pair<int, int> rowHeightAndUsableWidth (const TableSizing& sizing, int tableWidth, int tableHeight, int header)
{
    const auto avail = tableHeight - header;
    const auto body = juce::jmax (avail, 5) - 4;
    const auto rowHeight = avail >= sizing.tallRowThreshold ? juce::jmin (body / sizing.numRows, sizing.maxRowHeight)
                                                            : sizing.shortRowHeight;

    // Rows taller than the body bring up the vertical scroll bar.
    const auto edgeAllowance = sizing.numRows * rowHeight > body ? scrollBarEdgeAllowance : plainEdgeAllowance;
    return { rowHeight, juce::jmax (tableWidth - edgeAllowance, sizing.minUsableWidth) };
}

void applyTableLayout (juce::TableListBox& table, const ZentharCalculatorAudioProcessorEditor::TableLayout& layout)
{
    table.setRowHeight (layout.rowHeight);
    table.getVerticalScrollBar().setSingleStepSize (layout.rowHeight);

    // The widths are in column order, whatever the columns' ids.
    auto& header = table.getHeader();
    for (size_t i = 0; i < layout.columnWidths.size(); ++i)
        header.setColumnWidth (header.getColumnIdOfIndex (static_cast<int> (i), false), layout.columnWidths[i]);

    table.updateContent();
}

constexpr int plain = juce::Font::plain;
constexpr int bold = juce::Font::bold;

void paintCard (juce::Graphics& g, juce::Rectangle<int> area, float cornerSize)
{
    const auto card = area.toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff10232f), card.getX(), card.getY(), juce::Colour (0xff0a1822), card.getRight(), card.getBottom(), false));
    g.fillRoundedRectangle (card, cornerSize);
    g.setColour (juce::Colour (0x212be4dc));
    g.drawRoundedRectangle (card.reduced (0.5f), cornerSize, 1.0f);
}

/** A fixed pattern of faint stars that wraps with the window size. */
void paintStarField (juce::Graphics& g, int width, int height)
{
    constexpr int numStars = 46;
    const juce::Colour starCyan (0xff2be4dc);

    if (width <= 0 || height <= 0)
        return;

    for (int i = 0; i < numStars; ++i)
    {
        const auto x = (37 + 149 * i) % width;
        const auto y = (19 + 83 * i) % height;
        const auto diameter = 0.7f + 0.35f * (float) (i % 3);
        const auto colour = i % 7 == 0 ? purple : starCyan;

        g.setColour (colour.withAlpha (0.035f + 0.01f * (float) (i % 4)));
        g.fillEllipse ((float) x, (float) y, diameter, diameter);
    }
}

/** What a table row paints besides its size: its place in the list, and so
    its number; its selection; the columns it has cells for, where the header
    puts them; and what its model says the cells show. */
juce::String describeTableRow (juce::TableListBox& table,
                               const juce::Component& row,
                               const std::function<juce::String (int)>& describeCells)
{
    const auto* listRow = row.getParentComponent();
    const auto rowNumber = table.getRowNumberOfComponent (listRow);
    auto& header = table.getHeader();
    // Each cell of a row has a child component; the row paints the visible
    // columns it has one for.
    const auto numColumns = juce::jmin (row.getNumChildComponents(), header.getNumColumns (true));

    juce::String description;
    description << "row " << rowNumber << " at " << (listRow != nullptr ? listRow->getY() : 0)
                << (table.isRowSelected (rowNumber) ? " selected" : "") << "; columns";

    for (int i = 0; i < numColumns; ++i)
    {
        const auto position = header.getColumnPosition (i);
        description << ' ' << header.getColumnIdOfIndex (i, true) << '@' << position.getX() << '+' << position.getWidth();
    }

    return description << "; " << describeCells (rowNumber);
}

/** What a table header paints besides its size: every column in order with
    its title, width, visibility and sorting, and whether the mouse is down
    on it. The column under the mouse is the header's own secret: a change of
    it repaints the header, which asks for a new picture. */
juce::String describeHeader (juce::TableHeaderComponent& header)
{
    juce::String description;
    description << (header.isMouseButtonDown() ? "down" : "up") << "; sorted by " << header.getSortColumnId()
                << (header.isSortedForwards() ? " forwards" : " backwards");

    for (int i = 0; i < header.getNumColumns (false); ++i)
    {
        const auto id = header.getColumnIdOfIndex (i, false);
        description << "; " << id << ' ' << header.getColumnName (id) << ' ' << header.getColumnWidth (id)
                    << (header.isColumnVisible (id) ? "" : " hidden");
    }

    return description;
}

/** The header's background and every row's stripe fill their whole area,
    so the editor need not be painted under them, and each can be shown from
    a picture of itself, made anew only when what it shows changes. That
    holds only at a whole number display scale: at a fractional one their
    edges can fall part-way into a physical pixel, which the editor must then
    paint under them too, and they are painted directly. Rows appear as the
    table grows; until prepared, they are painted over the editor like any
    other component. */
void prepareTableParts (juce::TableListBox& table, bool opaque, const std::function<juce::String (int)>& describeCells)
{
    auto& header = table.getHeader();
    header.setOpaque (opaque);

    if (header.getCachedComponentImage() == nullptr)
        header.setCachedComponentImage (std::make_unique<ComponentPicture> (header, [&header] { return describeHeader (header); }).release());

    for (int row = 0; row < table.getNumRows(); ++row)
    {
        if (auto* rowComponent = table.getComponentForRowNumber (row))
        {
            rowComponent->setOpaque (opaque);

            if (rowComponent->getCachedComponentImage() == nullptr)
                rowComponent->setCachedComponentImage (std::make_unique<ComponentPicture> (*rowComponent, [&table, rowComponent, describeCells] {
                                                           return describeTableRow (table, *rowComponent, describeCells);
                                                       }).release());
        }
    }
}

}

//==============================================================================
ZentharCalculatorAudioProcessorEditor::ZentharCalculatorAudioProcessorEditor (ZentharCalculatorAudioProcessor& p)
    : AudioProcessorEditor (p)
    , processorRef (p)
    , rememberedSize (*this, p, properties, sizeLimits)
{
    setLookAndFeel (&lookAndFeel);
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    properties = std::make_unique<SettingsFile> (settingsFileOptions());

    const auto size = rememberedSize.sizeToOpenAt();
    setSize (size.x, size.y);

    bannerImage = juce::ImageCache::getFromMemory (BinaryData::zenthar_calculator_banner_png,
                                                   BinaryData::zenthar_calculator_banner_pngSize);

    addAndMakeVisible (logo);
    setUpHeaderLabels();
    setUpControls();
    setUpFooterLabels();
    setUpTable (timingTable, timingTableModel, 48);
    TimingTableModel::addColumns (timingTable.getHeader());
    setUpTable (noteChartTable, noteChartModel, 40);
    NoteChartTableModel::addColumns (noteChartTable.getHeader());
    noteChartTable.setVisible (false);

    useHostAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processorRef.parameters, ZentharCalculatorAudioProcessor::useHostId, useHostToggle);
    bpmAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processorRef.parameters, ZentharCalculatorAudioProcessor::manualBpmId, bpmSlider);

    startTimer (refreshPeriodMs);
    refreshDisplay();
    rememberedSize.opened();
    initialised = true;
}

ZentharCalculatorAudioProcessorEditor::~ZentharCalculatorAudioProcessorEditor()
{
    rememberedSize.closing();

    if (properties != nullptr)
        properties->saveIfNeeded();

    timingTable.setModel (nullptr);
    noteChartTable.setModel (nullptr);
    setLookAndFeel (nullptr);
}

juce::PropertiesFile::Options ZentharCalculatorAudioProcessorEditor::settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "ZentharCalculator";
    options.filenameSuffix = "settings";
    options.folderName = SettingsFolder::named ("Quandrel");
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = settingsSaveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

//==============================================================================
void ZentharCalculatorAudioProcessorEditor::setUpLabel (juce::Label& label,
                                                        const juce::String& text,
                                                        float height,
                                                        int style,
                                                        juce::uint32 colour,
                                                        juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setFont (makeFont (height, style));
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
    addAndMakeVisible (label);
}

void ZentharCalculatorAudioProcessorEditor::setUpHeaderLabels()
{
    setUpLabel (brandNameLabel, "QUANDREL", 16.5f, bold, 0xff70fff7);
    brandNameLabel.setInterceptsMouseClicks (false, false);

    setUpLabel (brandSubLabel, "A  U  D  I  O", 12.0f, bold, 0xdb2be4dc);
    brandSubLabel.setInterceptsMouseClicks (false, false);

    setUpLabel (tempoCaptionLabel, "PROJECT BPM", 13.5f, bold, 0xff9eafb8);
    setUpLabel (tempoValueLabel, "120.00", 39.0f, plain, 0xff2be4dc);
    setUpLabel (tempoUnitLabel, "BPM", 13.0f, bold, 0xff9eafb8);
    setUpLabel (sourceCaptionLabel, "TIME SOURCE", 13.5f, bold, 0xff9eafb8);
    setUpLabel (sourceValueLabel, "HOST BPM", 17.0f, bold, 0xffeef7fa);
}

void ZentharCalculatorAudioProcessorEditor::setUpControls()
{
    addAndMakeVisible (useHostToggle);
    useHostToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffeef7fa));

    setUpLabel (manualCaptionLabel, "MANUAL BPM", 13.5f, bold, 0xff9eafb8);

    bpmSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    bpmSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 84, 28);
    bpmSlider.setRange (20.0, 300.0, 0.01);
    bpmSlider.setNumDecimalPlacesToDisplay (2);
    addAndMakeVisible (bpmSlider);

    addAndMakeVisible (copyButton);
    copyButton.onClick = [this] { copyVisibleTable(); };
}

void ZentharCalculatorAudioProcessorEditor::setUpFooterLabels()
{
    setUpLabel (footerBrandLabel, "QUANDREL AUDIO", 11.5f, bold, 0xbf2be4dc);

    setUpLabel (statusLabel, {}, 11.5f, plain, 0xdb9eafb8, juce::Justification::centred);
    statusLabel.setMinimumHorizontalScale (0.72f);

    setUpLabel (versionLabel, "v" JucePlugin_VersionString, 11.5f, bold, 0xb89eafb8, juce::Justification::centredRight);
}

void ZentharCalculatorAudioProcessorEditor::setUpTable (juce::TableListBox& table,
                                                        juce::TableListBoxModel& model,
                                                        int rowHeight)
{
    addAndMakeVisible (table);
    table.setModel (&model);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    table.setColour (juce::ListBox::outlineColourId, juce::Colour (0x332be4dc));
    table.setOutlineThickness (1);
    table.setHeaderHeight (headerHeight);
    table.setRowHeight (rowHeight);
    table.setMouseClickGrabsKeyboardFocus (false);
    table.setMultipleSelectionEnabled (false);

    auto& viewport = *table.getViewport();
    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setScrollBarThickness (12);

    auto& scrollBar = table.getVerticalScrollBar();
    scrollBar.setAutoHide (true);
    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xc72be4dc));
    scrollBar.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff15222c));
}

//==============================================================================
void ZentharCalculatorAudioProcessorEditor::resized()
{
    // Nothing is remembered while the constructor runs.
    if (initialised)
        rememberedSize.sizeChanged ({ getWidth(), getHeight() });

    const auto steps = heightStepsFor (getHeight());
    auto area = getLocalBounds().reduced (18);

    bannerArea = area.removeFromTop (178);
    area.removeFromTop (steps.bannerGap);
    controlStripArea = area.removeFromTop (steps.stripHeight);
    layOutControlStrip (controlStripArea.reduced (8), steps.copyInset);

    area.removeFromTop (steps.stripGap);
    footerArea = area.removeFromBottom (steps.footerHeight);
    area.removeFromBottom (steps.footerGap);
    tableCardArea = area;

    layOutFooter();
    layOutTables();
}

void ZentharCalculatorAudioProcessorEditor::layOutFooter()
{
    auto footer = footerArea;
    footerBrandLabel.setBounds (footer.removeFromLeft (240));
    versionLabel.setBounds (footer.removeFromRight (100));
    statusLabel.setBounds (footer);
}

void ZentharCalculatorAudioProcessorEditor::layOutControlStrip (juce::Rectangle<int> strip, int copyInset)
{
    constexpr int cardGap = 7;

    logoCardArea = strip.removeFromLeft (252);
    strip.removeFromLeft (cardGap);
    tempoCardArea = strip.removeFromLeft (190);
    strip.removeFromLeft (cardGap);
    sourceCardArea = strip.removeFromLeft (190);
    strip.removeFromLeft (cardGap);
    copyCardArea = strip.removeFromRight (142);
    strip.removeFromRight (cardGap);
    manualCardArea = strip;

    auto logoCard = logoCardArea.reduced (10);
    logo.setBounds (logoCard.removeFromLeft (86));
    logoCard.removeFromLeft (5);
    logoCard.removeFromTop (juce::jmax (18, (logoCard.getHeight() - 50) / 2));
    brandNameLabel.setBounds (logoCard.removeFromTop (28));
    brandSubLabel.setBounds (logoCard.removeFromTop (22));

    auto tempoCard = tempoCardArea.reduced (15, 12);
    tempoCaptionLabel.setBounds (tempoCard.removeFromTop (22));
    auto tempoRow = tempoCard.removeFromTop (62);
    tempoUnitLabel.setBounds (tempoRow.removeFromRight (40).translated (0, 14));
    tempoValueLabel.setBounds (tempoRow);

    auto sourceCard = sourceCardArea.reduced (15, 12);
    sourceCaptionLabel.setBounds (sourceCard.removeFromTop (22));
    sourceValueLabel.setBounds (sourceCard.removeFromTop (31));
    sourceCard.removeFromTop (4);
    useHostToggle.setBounds (sourceCard.removeFromTop (28));

    auto manualCard = manualCardArea.reduced (15, 12);
    manualCaptionLabel.setBounds (manualCard.removeFromTop (23));
    manualCard.removeFromTop (juce::jmax (5, (manualCard.getHeight() - 34) / 2));
    bpmSlider.setBounds (manualCard.removeFromTop (34));

    copyButton.setBounds (copyCardArea.reduced (10, copyInset));
}

void ZentharCalculatorAudioProcessorEditor::layOutTables()
{
    timingTable.setBounds (tableCardArea.reduced (1));
    noteChartTable.setBounds (tableCardArea.reduced (1));

    applyTableLayout (timingTable, timingTableLayout (timingTable.getWidth(), timingTable.getHeight(), timingTable.getHeaderHeight()));
    applyTableLayout (noteChartTable, noteChartLayout (noteChartTable.getWidth(), noteChartTable.getHeight(), noteChartTable.getHeaderHeight()));
}

ZentharCalculatorAudioProcessorEditor::TableLayout
    ZentharCalculatorAudioProcessorEditor::timingTableLayout (int tableWidth, int tableHeight, int header)
{
    const auto [rowHeight, usable] = rowHeightAndUsableWidth (timingSizing, tableWidth, tableHeight, header);
    const auto first = juce::roundToInt (static_cast<float> (usable) * 0.17f);
    const auto rest = usable - first;

    return { rowHeight, { first, rest / 3, rest / 3, rest - 2 * (rest / 3) } };
}

ZentharCalculatorAudioProcessorEditor::TableLayout
    ZentharCalculatorAudioProcessorEditor::noteChartLayout (int tableWidth, int tableHeight, int header)
{
    const auto [rowHeight, usable] = rowHeightAndUsableWidth (chartSizing, tableWidth, tableHeight, header);
    const auto first = juce::jlimit (72, 100, juce::roundToInt (static_cast<float> (usable) * 0.08f));
    const auto octave = (usable - first) / NoteChartTableModel::numOctaves;

    TableLayout layout { rowHeight, { first } };
    layout.columnWidths.insert (layout.columnWidths.end(), NoteChartTableModel::numOctaves - 1, octave);
    layout.columnWidths.push_back (usable - first - (NoteChartTableModel::numOctaves - 1) * octave);
    return layout;
}

//==============================================================================
void ZentharCalculatorAudioProcessorEditor::timerCallback()
{
    rememberedSize.tick();

    if (copyFeedbackTicks > 0 && --copyFeedbackTicks == 0)
        copyButton.setButtonText (copyButtonText);

    refreshDisplay();
}

void ZentharCalculatorAudioProcessorEditor::refreshDisplay()
{
    const auto bpm = processorRef.getEffectiveBpm();
    const auto usingHost = ZentharCalculatorAudioProcessor::isSwitchOn (
        processorRef.parameters.getRawParameterValue (ZentharCalculatorAudioProcessor::useHostId));
    const auto bpmText = NumberText::formatTwoDecimals (bpm);

    tempoValueLabel.setText (bpmText, juce::dontSendNotification);
    sourceValueLabel.setText (usingHost ? "HOST BPM" : "MANUAL BPM", juce::dontSendNotification);
    sourceValueLabel.setColour (juce::Label::textColourId, usingHost ? cyanBright : gold);
    bpmSlider.setEnabled (! usingHost);
    bpmSlider.setAlpha (usingHost ? 0.42f : 1.0f);
    manualCaptionLabel.setAlpha (usingHost ? 0.58f : 1.0f);
    statusLabel.setText (viewMode == ViewMode::noteChart ? chartHint : timingHint (bpmText), juce::dontSendNotification);

    if (std::abs (lastBpm - bpm) > rowRebuildThresholdBpm)
    {
        lastBpm = bpm;
        timingTableModel.rows = processorRef.buildRows (bpm);
    }

    // The backdrop covers every pixel of the editor, so nothing behind it
    // needs painting, on the same terms as the tables' opaque parts.
    const auto wholeScale = PictureCache::isWholeNumberScale (getApproximateScaleFactorForComponent (this));
    setOpaque (wholeScale);

    const std::pair<juce::TableListBox*, std::function<juce::String (int)>> tables[] {
        { &timingTable, [this] (int row) { return timingTableModel.describeRow (row); } },
        { &noteChartTable, [this] (int row) { return noteChartModel.describeRow (row); } },
    };

    for (const auto& [table, describeCells] : tables)
    {
        table->updateContent();
        prepareTableParts (*table, wholeScale, describeCells);
        table->repaint();
    }
}

void ZentharCalculatorAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();

    if (! bannerArea.contains (position) && ! logoCardArea.contains (position))
        return;

    viewMode = viewMode == ViewMode::timing ? ViewMode::noteChart : ViewMode::timing;
    const auto showTiming = viewMode == ViewMode::timing;

    for (auto [table, visible] : { std::pair { &timingTable, showTiming }, std::pair { &noteChartTable, ! showTiming } })
    {
        table->setVisible (visible);
        table->setEnabled (visible);
        table->deselectAllRows();
    }

    refreshDisplay();
    repaint();
}

//==============================================================================
void ZentharCalculatorAudioProcessorEditor::copyVisibleTable()
{
    const auto text = viewMode == ViewMode::noteChart ? noteChartModel.buildClipboardText()
                                                      : buildTimingClipboardText();
    juce::SystemClipboard::copyTextToClipboard (text);

    copyFeedbackTicks = copyFeedbackDurationTicks;
    copyButton.setButtonText (copiedText);
}

juce::String ZentharCalculatorAudioProcessorEditor::buildTimingClipboardText() const
{
    const auto bpm = processorRef.getEffectiveBpm();

    juce::String text;
    text << "Zenthar Calculator - Quandrel Audio\n"
         << "BPM: " << NumberText::formatTwoDecimals (bpm) << "\n\n"
         << "NOTE\tNORMAL\tDOTTED\tTRIPLET\n";

    for (const auto& row : processorRef.buildRows (bpm))
        text << row.label.replace ("\n", " ") << '\t' << row.normal << '\t' << row.dotted << '\t' << row.triplet << '\n';

    return text;
}

//==============================================================================
void ZentharCalculatorAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The backdrop's gradient covers every pixel; where the editor is marked
    // opaque, its picture is kept as such.
    const PictureCache::Subject subject { { getWidth(), getHeight() }, bannerImage, {}, 0, isOpaque() };
    backdrop.draw (g, subject, [this] (juce::Graphics& pictureGraphics) { paintBackdrop (pictureGraphics); });
}

void ZentharCalculatorAudioProcessorEditor::paintBackdrop (juce::Graphics& g) const
{
    const auto w = getWidth(), h = getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff07141d), 0.0f, 0.0f, juce::Colour (0xff02070c), (float) w, (float) h, false));
    g.fillAll();

    paintStarField (g, w, h);

    g.setColour (juce::Colour (0x2b2be4dc));
    g.drawRoundedRectangle (4.5f, 4.5f, (float) juce::jmax (0, w - 9), (float) juce::jmax (0, h - 9), 13.0f, 1.0f);

    paintBanner (g);

    paintCard (g, controlStripArea, 12.0f);
    for (const auto& card : { logoCardArea, tempoCardArea, sourceCardArea, manualCardArea, copyCardArea })
        paintCard (g, card, 9.0f);

    const auto panel = tableCardArea.toFloat();
    g.setColour (juce::Colour (0xd10a1822));
    g.fillRoundedRectangle (panel, 12.0f);
    g.setColour (juce::Colour (0x332be4dc));
    g.drawRoundedRectangle (panel.reduced (0.5f), 12.0f, 1.0f);

    g.setColour (juce::Colour (0x212be4dc));
    g.drawLine ((float) footerArea.getX(), (float) footerArea.getY(), (float) footerArea.getRight(), (float) footerArea.getY(), 1.0f);
}

void ZentharCalculatorAudioProcessorEditor::paintBanner (juce::Graphics& g) const
{
    if (bannerArea.getWidth() <= 0 || bannerArea.getHeight() <= 0)
        return;

    const auto banner = bannerArea.toFloat();
    const auto inner = banner.reduced (2.0f);

    g.setColour (juce::Colour (0xff031018));
    g.fillRoundedRectangle (banner, 12.0f);

    {
        juce::Graphics::ScopedSaveState clipState (g);

        juce::Path clip;
        clip.addRoundedRectangle (inner, 10.0f);
        g.reduceClipRegion (clip);

        if (bannerImage.isValid() && ! inner.isEmpty())
        {
            const auto crop = bannerCrop ({ (float) bannerImage.getWidth(), (float) bannerImage.getHeight() },
                                          { inner.getWidth(), inner.getHeight() });

            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (bannerImage,
                         juce::roundToInt (inner.getX()),
                         juce::roundToInt (inner.getY()),
                         juce::roundToInt (inner.getWidth()),
                         juce::roundToInt (inner.getHeight()),
                         juce::roundToInt (crop.getX()),
                         juce::roundToInt (crop.getY()),
                         juce::roundToInt (crop.getWidth()),
                         juce::roundToInt (crop.getHeight()),
                         false);
        }

        g.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000), banner.getX(), banner.getCentreY(), juce::Colour (0x4702070c), banner.getX(), banner.getBottom(), false));
        g.fillRect (banner);
    }

    g.setColour (juce::Colour (0x572be4dc));
    g.drawRoundedRectangle (banner.reduced (0.5f), 12.0f, 1.0f);
    g.setColour (juce::Colour (0x1c70fff7));
    g.drawRoundedRectangle (banner.reduced (3.0f), 9.0f, 1.0f);
}

juce::Rectangle<float> ZentharCalculatorAudioProcessorEditor::bannerCrop (juce::Point<float> imageSize, juce::Point<float> innerSize)
{
    constexpr float designWidth = 2048.0f, designHeight = 430.0f;
    constexpr float centreX = 1024.0f, centreY = 215.0f;
    constexpr float referenceSourceWidth = 1800.0f, referenceInnerWidth = 1140.0f;

    const auto scaleX = imageSize.x / designWidth;
    const auto scaleY = imageSize.y / designHeight;

    const auto width = juce::jlimit (1.0f, imageSize.x, referenceSourceWidth * scaleX * (innerSize.x / referenceInnerWidth));
    const auto height = juce::jlimit (1.0f, imageSize.y, width / (innerSize.x / innerSize.y));
    const auto x = juce::jlimit (0.0f, imageSize.x - width, centreX * scaleX - width / 2.0f);
    const auto y = juce::jlimit (0.0f, imageSize.y - height, centreY * scaleY - height / 2.0f);

    return { x, y, width, height };
}
