#include "../tests/support/EditorTestAccess.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using Editor = ZentharCalculatorAudioProcessorEditor;

constexpr int windowWidth = 1180, windowHeight = 860;

juce::Image makeWindowImage()
{
    return juce::Image (juce::Image::ARGB, windowWidth, windowHeight, true, juce::SoftwareImageType());
}

void paintWholeWindow (Editor& editor, juce::Image& image)
{
    juce::Graphics g (image);
    editor.paintEntireComponent (g, false);
}

/** The whole window with its children, into a software image. */
void BM_EditorPaintWholeWindow (benchmark::State& state)
{
    ZentharCalculatorAudioProcessor processor;
    Editor editor (processor);
    editor.setSize (windowWidth, windowHeight);
    auto image = makeWindowImage();

    for (auto _ : state)
        paintWholeWindow (editor, image);
}

/** The whole window painted shape by shape, as before the pictures of the
    backdrop, the table headers and the table rows. */
void BM_EditorPaintWholeWindowDirect (benchmark::State& state)
{
    ZentharCalculatorAudioProcessor processor;
    Editor editor (processor);
    editor.setSize (windowWidth, windowHeight);
    EditorTestAccess (editor).setUseBackdropImage (false);
    auto image = makeWindowImage();

    for (auto _ : state)
        paintWholeWindow (editor, image);
}

/** Paints what a repaint of an area makes the window paint: the editor and
    its children, clipped to the area. */
void paintArea (juce::Component& component, juce::Image& image, juce::Rectangle<int> area)
{
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    component.paintEntireComponent (g, false);
}

/** The least a tick's repaint of the timing table could cost: a solid fill
    of the table's area and the 40 cell texts of its visible rows, drawn with
    the table's fonts where the table draws them. */
class TickBaseline : public juce::Component
{
public:
    TickBaseline (Editor& editor)
    {
        EditorTestAccess access (editor);
        auto& table = access.timingTable();
        area = table.getBounds();

        const auto& rows = access.timingTableModel().rows;
        for (int row = 0; row < (int) rows.size(); ++row)
        {
            const auto& r = rows[(size_t) row];
            const juce::String texts[] { r.label, r.normal, r.dotted, r.triplet };

            for (int column = 1; column <= 4; ++column)
            {
                const auto cell = table.getCellPosition (column, row, true) + area.getPosition();
                cells.push_back ({ texts[column - 1], cell.reduced (10, 4), column == 1 });
            }
        }

        setSize (editor.getWidth(), editor.getHeight());
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xff091722));
        g.fillRect (area);
        g.setColour (juce::Colours::white);

        for (const auto& cell : cells)
        {
            g.setFont (cell.isLabel ? labelFont : valueFont);
            g.drawFittedText (cell.text, cell.area, juce::Justification::centredLeft, cell.isLabel ? 2 : 1, 0.92f);
        }
    }

    juce::Rectangle<int> area;

private:
#if JUCE_MAJOR_VERSION >= 8
    const juce::Font labelFont { juce::FontOptions (15.5f, juce::Font::bold) }, valueFont { juce::FontOptions (15.0f) };
#else
    const juce::Font labelFont { 15.5f, juce::Font::bold }, valueFont { 15.0f };
#endif

    struct Cell
    {
        juce::String text;
        juce::Rectangle<int> area;
        bool isLabel;
    };

    std::vector<Cell> cells;
};

void BM_IdleTickBaseline (benchmark::State& state)
{
    ZentharCalculatorAudioProcessor processor;
    Editor editor (processor);
    editor.setSize (windowWidth, windowHeight);
    TickBaseline baseline (editor);
    auto image = makeWindowImage();

    for (auto _ : state)
        paintArea (baseline, image, baseline.area);
}

/** One idle tick in full: the refresh, and the paint of the area it asks to
    be repainted (the timing table), with the pictures of the backdrop, the
    table header and rows warm, or everything painted shape by shape as
    before them. */
void idleTick (benchmark::State& state, bool useBackdropImage)
{
    ZentharCalculatorAudioProcessor processor;
    Editor editor (processor);
    editor.setSize (windowWidth, windowHeight);
    EditorTestAccess access (editor);
    access.setUseBackdropImage (useBackdropImage);
    auto image = makeWindowImage();
    const auto area = access.timingTable().getBounds();

    for (int i = 0; i < 2; ++i)
    {
        access.tick();
        paintArea (editor, image, area);
    }

    for (auto _ : state)
    {
        access.tick();
        paintArea (editor, image, area);
    }
}

void BM_IdleTick (benchmark::State& state) { idleTick (state, true); }
void BM_IdleTickDirect (benchmark::State& state) { idleTick (state, false); }

/** Resizing: every paint after a new size. Each size is painted directly;
    the image is built by the second paint at a size. */
void paintAfterResize (benchmark::State& state, int paintsPerSize)
{
    ZentharCalculatorAudioProcessor processor;
    Editor editor (processor);
    auto image = makeWindowImage();
    int step = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        editor.setSize (windowWidth - (step++ % 2), windowHeight);
        for (int i = 1; i < paintsPerSize; ++i)
            paintWholeWindow (editor, image);
        state.ResumeTiming();

        paintWholeWindow (editor, image);
    }
}

void BM_EditorFirstPaintAfterResize (benchmark::State& state) { paintAfterResize (state, 1); }
void BM_EditorPaintBuildingTheImage (benchmark::State& state) { paintAfterResize (state, 2); }

/** One refresh timer tick while nothing changes: same tempo, same switch. */
void BM_EditorRefreshTickUnchanged (benchmark::State& state)
{
    ZentharCalculatorAudioProcessor processor;
    Editor editor (processor);
    editor.setSize (windowWidth, windowHeight);
    EditorTestAccess access (editor);
    access.tick();

    for (auto _ : state)
        access.tick();
}

/** Opening the window: construction, with the banner decode unless the
        image cache still holds it, and the first paint. Closing is not timed. */
void openAndPaint (benchmark::State& state, bool decodeEachTime)
{
    ZentharCalculatorAudioProcessor processor;
    auto image = makeWindowImage();

    for (auto _ : state)
    {
        if (decodeEachTime)
        {
            state.PauseTiming();
            juce::ImageCache::releaseUnusedImages();
            state.ResumeTiming();
        }

        auto editor = std::make_unique<Editor> (processor);
        editor->setSize (windowWidth, windowHeight);
        paintWholeWindow (*editor, image);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void BM_EditorOpenDecodingTheBanner (benchmark::State& state) { openAndPaint (state, true); }
void BM_EditorOpenWithTheBannerCached (benchmark::State& state) { openAndPaint (state, false); }
}

BENCHMARK (BM_EditorPaintWholeWindow)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintWholeWindowDirect)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorFirstPaintAfterResize)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorPaintBuildingTheImage)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_IdleTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_IdleTickDirect)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_IdleTickBaseline)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorRefreshTickUnchanged)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorOpenDecodingTheBanner)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorOpenWithTheBannerCached)->Unit (benchmark::kMillisecond);
