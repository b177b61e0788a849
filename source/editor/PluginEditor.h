#pragma once

// Declarations of the editor's source file, in its order: the two table
// models, the look and feel, the logo, and the editor window that owns them
// all. What the editor uses beyond them has files of its own: the picture
// cache and the remembered size (with the settings file, in source/common).

#include "../processor/PluginProcessor.h"
#include "PictureCache.h"
#include "RememberedSize.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class SettingsFile;

//==============================================================================
/** Paints the timing table: one row per note value, with the note label and
    its straight, dotted and triplet cells. It only stores and paints the rows
    it is given; it never builds or changes them itself. */
class TimingTableModel : public juce::TableListBoxModel
{
public:
    TimingTableModel();
    ~TimingTableModel() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;

    /** What the cells of a row show, which a picture of the row must
        follow: its four texts; nothing for a row out of range. */
    juce::String describeRow (int rowNumber) const;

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
    NoteChartTableModel();
    ~NoteChartTableModel() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;

    /** What the cells of a row show beyond what its number says: nothing, as
        the number alone decides the note and its frequencies. */
    juce::String describeRow (int rowNumber) const;

    /** Adds the note column and the nine octave columns to a table header, in
        order, and switches its stretch-to-fit mode on. */
    static void addColumns (juce::TableHeaderComponent& header);

    /** The whole chart as tab-separated text, one line per row, each line
        ending with a line feed. */
    juce::String buildClipboardText() const;

    static constexpr int numNotes = 12;
    static constexpr int numOctaves = 9;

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
    friend class EditorTestAccess;

    // The header background is painted again whenever a header's picture is
    // made anew, and on every paint at a fractional display scale.
    PictureCache headerBackground;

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
/** The plug-in's window: the banner, a strip of cards with the tempo readouts
    and controls, the timing table or the note chart, and a footer. It polls
    the processor on a timer and remembers its size in the plug-in state and
    in a per-user settings file. */
class ZentharCalculatorAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit ZentharCalculatorAudioProcessorEditor (ZentharCalculatorAudioProcessor&);
    ~ZentharCalculatorAudioProcessorEditor() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void refreshDisplay();

    enum class ViewMode : int
    {
        timing = 0,
        noteChart = 1
    };

    static constexpr int minWidth = 1040, minHeight = 620, maxWidth = 1600, maxHeight = 1250;
    static constexpr int defaultWidth = 1180, defaultHeight = 860;

    /** The copy button's caption, shown again once the copy feedback ends. */
    static constexpr const char* copyButtonText = "COPY TABLE";

    /** The editor's resize limits and the size it opens at when nothing is
        remembered. */
    static constexpr RememberedSize::Limits sizeLimits { { minWidth, minHeight }, { maxWidth, maxHeight }, { defaultWidth, defaultHeight } };

    /** The part of the banner picture shown in an inner banner area of the
        given size: a fixed scale, centred on the picture's middle. */
    static juce::Rectangle<float> bannerCrop (juce::Point<float> imageSize, juce::Point<float> innerSize);

    /** The options of the per-user settings file that remembers the size. */
    static juce::PropertiesFile::Options settingsFileOptions();

    /** Row height and the column widths to ask the header for, in column
        order, for a table of the given size. */
    struct TableLayout
    {
        int rowHeight = 0;
        std::vector<int> columnWidths;
    };

    static TableLayout timingTableLayout (int tableWidth, int tableHeight, int headerHeight);
    static TableLayout noteChartLayout (int tableWidth, int tableHeight, int headerHeight);

private:
    friend class EditorTestAccess;

    void timerCallback() override;

    void setUpLabel (juce::Label&,
                     const juce::String& text,
                     float height,
                     int style,
                     juce::uint32 colour,
                     juce::Justification = juce::Justification::centredLeft);
    void setUpHeaderLabels();
    void setUpControls();
    void setUpFooterLabels();
    void setUpTable (juce::TableListBox&, juce::TableListBoxModel&, int rowHeight);
    void copyVisibleTable();
    juce::String buildTimingClipboardText() const;
    void layOutControlStrip (juce::Rectangle<int> strip, int copyInset);
    void layOutFooter();
    void layOutTables();
    void paintBanner (juce::Graphics&) const;
    void paintBackdrop (juce::Graphics&) const;

    ZentharCalculatorAudioProcessor& processorRef;
    std::unique_ptr<SettingsFile> properties;
    RememberedSize rememberedSize;
    ZentharLookAndFeel lookAndFeel;
    juce::Image bannerImage;
    // Everything paint draws; the tables, labels and controls paint over it.
    PictureCache backdrop;
    QuandrelLogoComponent logo;
    juce::Label brandNameLabel, brandSubLabel;
    juce::Label tempoCaptionLabel, tempoValueLabel, tempoUnitLabel;
    juce::Label sourceCaptionLabel, sourceValueLabel;
    juce::ToggleButton useHostToggle { "USE HOST BPM" };
    juce::Label manualCaptionLabel;
    juce::Slider bpmSlider;
    juce::TextButton copyButton { copyButtonText };
    juce::Label footerBrandLabel, statusLabel, versionLabel;
    TimingTableModel timingTableModel;
    double lastBpm = -1.0;
    NoteChartTableModel noteChartModel;
    juce::TableListBox timingTable, noteChartTable;
    ViewMode viewMode = ViewMode::timing;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> useHostAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> bpmAttachment;
    juce::Rectangle<int> bannerArea, controlStripArea, logoCardArea, tempoCardArea, sourceCardArea,
        manualCardArea, copyCardArea, tableCardArea, footerArea;
    int copyFeedbackTicks = 0;
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentharCalculatorAudioProcessorEditor)
};
