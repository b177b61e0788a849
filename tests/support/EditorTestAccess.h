#pragma once

#include "common/SettingsFile.h"
#include "editor/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Lets tests and benchmarks look at the editor's private parts. */
class EditorTestAccess
{
public:
    using Editor = ZentharCalculatorAudioProcessorEditor;

    explicit EditorTestAccess (Editor& e)
        : editor (e)
    {
    }

    const juce::Rectangle<int>& bannerArea() const { return editor.bannerArea; }
    const juce::Rectangle<int>& controlStripArea() const { return editor.controlStripArea; }
    const juce::Rectangle<int>& logoCardArea() const { return editor.logoCardArea; }
    const juce::Rectangle<int>& tempoCardArea() const { return editor.tempoCardArea; }
    const juce::Rectangle<int>& sourceCardArea() const { return editor.sourceCardArea; }
    const juce::Rectangle<int>& manualCardArea() const { return editor.manualCardArea; }
    const juce::Rectangle<int>& copyCardArea() const { return editor.copyCardArea; }
    const juce::Rectangle<int>& tableCardArea() const { return editor.tableCardArea; }
    const juce::Rectangle<int>& footerArea() const { return editor.footerArea; }

    QuandrelLogoComponent& logo() { return editor.logo; }
    juce::Label& brandNameLabel() { return editor.brandNameLabel; }
    juce::Label& brandSubLabel() { return editor.brandSubLabel; }
    juce::Label& tempoCaptionLabel() { return editor.tempoCaptionLabel; }
    juce::Label& tempoValueLabel() { return editor.tempoValueLabel; }
    juce::Label& tempoUnitLabel() { return editor.tempoUnitLabel; }
    juce::Label& sourceCaptionLabel() { return editor.sourceCaptionLabel; }
    juce::Label& sourceValueLabel() { return editor.sourceValueLabel; }
    juce::ToggleButton& useHostToggle() { return editor.useHostToggle; }
    juce::Label& manualCaptionLabel() { return editor.manualCaptionLabel; }
    juce::Slider& bpmSlider() { return editor.bpmSlider; }
    juce::TextButton& copyButton() { return editor.copyButton; }
    juce::Label& footerBrandLabel() { return editor.footerBrandLabel; }
    juce::Label& statusLabel() { return editor.statusLabel; }
    juce::Label& versionLabel() { return editor.versionLabel; }
    juce::TableListBox& timingTable() { return editor.timingTable; }
    juce::TableListBox& noteChartTable() { return editor.noteChartTable; }
    TimingTableModel& timingTableModel() { return editor.timingTableModel; }
    SettingsFile* properties() { return editor.properties.get(); }
    juce::Image& bannerImage() { return editor.bannerImage; }

    Editor::ViewMode viewMode() const { return editor.viewMode; }
    int copyFeedbackTicks() const { return editor.copyFeedbackTicks; }
    double lastBpm() const { return editor.lastBpm; }

    /** Makes the editor as old as if it had been created that long ago, so
        that its window counts as up on screen, its opening over and handled. */
    void pretendCreatedAgo (juce::uint32 milliseconds)
    {
        editor.rememberedSize.openedAtMs = juce::Time::getMillisecondCounter() - milliseconds;
        editor.rememberedSize.openingPending = false;
    }

    /** What the editor does when its window has had time to come up, run by
        hand. */
    void openingEnds() { editor.rememberedSize.endOpening (false); }

    /** The picture of the static layers that paint draws; null until built. */
    const juce::Image& backdropImage() const { return editor.backdrop.image; }

    /** Switches between painting the static layers, the table headers and
        the table rows from their pictures and painting them shape by shape,
        as before the pictures existed. */
    void setUseBackdropImage (bool shouldUse)
    {
        editor.backdrop.enabled = shouldUse;
        editor.lookAndFeel.headerBackground.enabled = shouldUse;

        for (auto* table : { &editor.timingTable, &editor.noteChartTable })
        {
            for (auto* part : tableParts (*table))
                if (auto* picture = dynamic_cast<ComponentPicture*> (part->getCachedComponentImage()))
                    picture->picture.enabled = shouldUse;
        }
    }

    /** A table's header and its rows on screen, in order. */
    static std::vector<juce::Component*> tableParts (juce::TableListBox& table)
    {
        std::vector<juce::Component*> parts { &table.getHeader() };

        for (int row = 0; row < table.getNumRows(); ++row)
            if (auto* rowComponent = table.getComponentForRowNumber (row))
                parts.push_back (rowComponent);

        return parts;
    }

    /** The picture a table's header or row is painted from; null when it has
        none, or none built yet. */
    static juce::Image pictureOf (juce::Component& part)
    {
        if (auto* picture = dynamic_cast<ComponentPicture*> (part.getCachedComponentImage()))
            return picture->picture.image;

        return {};
    }

    /** Switches the view, as a click on the banner does. */
    void showView (Editor::ViewMode mode)
    {
        if (editor.viewMode != mode)
        {
            const auto source = juce::Desktop::getInstance().getMainMouseSource();
            const auto at = editor.bannerArea.getCentre().toFloat();
            const auto now = juce::Time::getCurrentTime();
            editor.mouseUp (juce::MouseEvent (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor, now, at, now, 1, false));
        }
    }

    /** One tick of the editor's refresh timer, run by hand. */
    void tick() { editor.timerCallback(); }

private:
    Editor& editor;
};
