#include "PluginEditor.h"

#include <cmath>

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
constexpr int noteValueColumnId = 1;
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
constexpr int noteColumnId = 1;
constexpr int firstOctaveColumnId = 2;
constexpr int numOctaves = 9;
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

juce::String frequencyText (int noteIndex, int octave)
{
    return ZentharCalculatorAudioProcessor::formatTwoDecimals (noteFrequency (noteIndex, octave));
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
        case 2:
            return cyanBright;
        case 3:
            return gold;
        case 4:
            return purple;
        default:
            return juce::Colour (0xffeef7fa);
    }
}
}

//==============================================================================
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

void TimingTableModel::addColumns (juce::TableHeaderComponent& header)
{
    header.addColumn ("NOTE VALUE", noteValueColumnId, 180, 120, 320);
    header.addColumn ("NORMAL", normalColumnId, 300, 180, 500);
    header.addColumn ("DOTTED", dottedColumnId, 300, 180, 500);
    header.addColumn ("TRIPLET", tripletColumnId, 300, 180, 500);
    header.setStretchToFitActive (true);
}

//==============================================================================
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
        const auto text = juce::isPositiveAndBelow (octave, numOctaves) ? frequencyText (rowNumber, octave) : juce::String();

        g.setColour (juce::Colour (0xededf4ee));
        g.setFont (makeFont (13.6f, juce::Font::plain));
        g.drawFittedText (text, cell.reduced (5, 3), juce::Justification::centred, 1, 0.88f);
    }

    paintColumnSeparator (g, width, height);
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
            text << "\t" << frequencyText (note, octave);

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
        const auto at = [&box] (float x, float y)
        { return box.getRelativePoint (x, y); };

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
    const auto height = (float) header.getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff142a39), 0.0f, 0.0f, juce::Colour (0xff0b1924), 0.0f, height, false));
    g.fillRect (header.getLocalBounds());

    g.setColour (juce::Colour (0x3d2be4dc));
    g.drawLine (0.0f, height - 1.0f, (float) header.getWidth(), height - 1.0f, 1.0f);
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
    const auto isFirstColumn = columnId == 1;

    g.setColour (titleColour);
    g.setFont (makeFont (15.5f, juce::Font::bold));
    g.drawFittedText (columnName, titleArea, isFirstColumn ? juce::Justification::centredLeft : juce::Justification::centred, 1);

    if (columnId >= 2)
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
    const auto at = [centre, radius] (float dx, float dy)
    { return centre + juce::Point<float> (dx, dy) * radius; };
    const auto circle = [centre] (float r)
    { return juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre); };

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
ZentharCalculatorAudioProcessorEditor::ZentharCalculatorAudioProcessorEditor (ZentharCalculatorAudioProcessor& p)
    : AudioProcessorEditor (p)
    , processorRef (p)
{
    setSize (1180, 860);
}

ZentharCalculatorAudioProcessorEditor::~ZentharCalculatorAudioProcessorEditor() = default;
