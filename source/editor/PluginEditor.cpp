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
ZentharCalculatorAudioProcessorEditor::ZentharCalculatorAudioProcessorEditor (ZentharCalculatorAudioProcessor& p)
    : AudioProcessorEditor (p)
    , processorRef (p)
{
    setSize (1180, 860);
}

ZentharCalculatorAudioProcessorEditor::~ZentharCalculatorAudioProcessorEditor() = default;
