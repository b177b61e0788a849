#pragma once

#include "../processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

//==============================================================================
/** Paints the timing table: one row per note value, with the note label and
    its straight, dotted and triplet cells. It only stores and paints the rows
    it is given; it never builds or changes them itself. */
class TimingTableModel : public juce::TableListBoxModel
{
public:
    TimingTableModel() = default;
    ~TimingTableModel() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;

    /** Adds the four timing columns (note value, normal, dotted, triplet) to a
        table header, in order, and switches its stretch-to-fit mode on. */
    static void addColumns (juce::TableHeaderComponent& header);

    /** The rows shown, replaced as a whole by whoever refreshes the table. */
    std::vector<ZentharCalculatorAudioProcessor::DisplayRow> rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimingTableModel)
};

//==============================================================================
/** Paints the note frequency chart: twelve pitch classes by nine octaves,
    equal-tempered with A4 at 440 Hz. Every frequency is computed when it is
    needed, so the model holds no data. */
class NoteChartTableModel : public juce::TableListBoxModel
{
public:
    NoteChartTableModel() = default;
    ~NoteChartTableModel() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;

    /** Adds the note column and the nine octave columns to a table header, in
        order, and switches its stretch-to-fit mode on. */
    static void addColumns (juce::TableHeaderComponent& header);

    /** The whole chart as tab-separated text, one line per row, each line
        ending with a line feed. */
    juce::String buildClipboardText() const;

    static constexpr int numNotes = 12;

    /** The row names, "C" to "B", sharps written with '#'. */
    static const std::array<juce::String, numNotes>& noteNames();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteChartTableModel)
};

//==============================================================================
/** The dark, cyan-accented style of the editor's buttons, toggles, slider and
    table headers. */
class ZentharLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZentharLookAndFeel();

    void drawButtonBackground (juce::Graphics&,
                               juce::Button&,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&,
                         juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&,
                           juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&,
                                juce::TableHeaderComponent&,
                                const juce::String& columnName,
                                int columnId,
                                int width,
                                int height,
                                bool isMouseOver,
                                bool isMouseDown,
                                int columnFlags) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentharLookAndFeel)
};

//==============================================================================
/** The maker's emblem, drawn as vector art scaled to the component's size.
    It lets mouse clicks pass through to whatever lies underneath. */
class QuandrelLogoComponent : public juce::Component
{
public:
    QuandrelLogoComponent();

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuandrelLogoComponent)
};

//==============================================================================
class ZentharCalculatorAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZentharCalculatorAudioProcessorEditor (ZentharCalculatorAudioProcessor&);
    ~ZentharCalculatorAudioProcessorEditor() override;

private:
    ZentharCalculatorAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentharCalculatorAudioProcessorEditor)
};
