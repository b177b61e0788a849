#include "../tests/support/TestPlayHead.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 512;

/** The least a tempo-aware effect can do per block: ask the play head for
        the position. The plug-in's processBlock is measured against it. */
class BaselineProcessor : public juce::AudioProcessor
{
public:
    BaselineProcessor()
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        if (auto* head = getPlayHead())
            benchmark::DoNotOptimize (head->getPosition());
    }

    const juce::String getName() const override { return "Baseline"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

template <typename Processor>
void processStereoBlock (benchmark::State& state)
{
    Processor processor;
    TestPlayHead playHead;
    playHead.bpm = 128.0;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);

    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_ProcessBlockBaseline (benchmark::State& state) { processStereoBlock<BaselineProcessor> (state); }
void BM_ProcessBlock (benchmark::State& state) { processStereoBlock<ZentharCalculatorAudioProcessor> (state); }

void BM_BuildRows (benchmark::State& state)
{
    ZentharCalculatorAudioProcessor processor;
    double bpm = 120.0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (processor.buildRows (bpm));
        bpm = bpm < 300.0 ? bpm + 0.37 : 20.0;
    }
}

/** A save as the framework writes the state, without the plug-in's check
    that its reader takes what it wrote: the plug-in's save is measured
    against it. */
class SavedAsTheFrameworkWritesIt : public ZentharCalculatorAudioProcessor
{
public:
    void getStateInformation (juce::MemoryBlock& destData) override
    {
        if (const auto xml = parameters.copyState().createXml())
            copyXmlToBinary (*xml, destData);
    }
};

template <typename Processor>
void saveState (benchmark::State& state)
{
    Processor processor;
    processor.storeEditorSize (1200, 900);
    juce::MemoryBlock blob;

    for (auto _ : state)
    {
        processor.getStateInformation (blob);
        benchmark::DoNotOptimize (blob.getData());
    }
}

void BM_SaveStateBaseline (benchmark::State& state) { saveState<SavedAsTheFrameworkWritesIt> (state); }
void BM_SaveState (benchmark::State& state) { saveState<ZentharCalculatorAudioProcessor> (state); }

void BM_GetEffectiveBpm (benchmark::State& state)
{
    ZentharCalculatorAudioProcessor processor;

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.getEffectiveBpm());
}
}

BENCHMARK (BM_ProcessBlockBaseline);
BENCHMARK (BM_ProcessBlock);
BENCHMARK (BM_BuildRows);
BENCHMARK (BM_GetEffectiveBpm);
BENCHMARK (BM_SaveStateBaseline);
BENCHMARK (BM_SaveState);
