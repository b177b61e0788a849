#include "../tests/support/EditorTestAccess.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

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
BENCHMARK (BM_EditorRefreshTickUnchanged)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorOpenDecodingTheBanner)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorOpenWithTheBannerCached)->Unit (benchmark::kMillisecond);
