// libFuzzer target: any bytes handed to setStateInformation, as a damaged or
// crafted session file would carry them. After every input the processor must
// hold values in range and on their grid; input it cannot read must change
// nothing; and what it then saves must restore to the same values.

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
constexpr float knownBpm = 140.0f;
const juce::Point<int> knownSize { 1200, 900 };

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }
}

void setReal (ZentharCalculatorAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float real (const ZentharCalculatorAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

juce::MemoryBlock savedState (ZentharCalculatorAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void checkValues (const ZentharCalculatorAudioProcessor& processor)
{
    const auto bpm = real (processor, ZentharCalculatorAudioProcessor::manualBpmId);
    const auto useHost = real (processor, ZentharCalculatorAudioProcessor::useHostId);
    check (std::isfinite (bpm) && bpm >= 20.0f && bpm <= 300.0f, "manual tempo out of range");
    check (std::abs (bpm * 100.0f - std::round (bpm * 100.0f)) < 0.05f, "manual tempo off the 0.01 grid");
    check (useHost == 0.0f || useHost == 1.0f, "switch neither on nor off");
}

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    ZentharCalculatorAudioProcessor processor, second;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    auto& processor = fixture.processor;

    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    setReal (processor, ZentharCalculatorAudioProcessor::useHostId, 0.0f);
    setReal (processor, ZentharCalculatorAudioProcessor::manualBpmId, knownBpm);
    processor.storeEditorSize (knownSize.x, knownSize.y);
    const auto before = savedState (processor);

    processor.setStateInformation (data, static_cast<int> (size));
    checkValues (processor);

    const auto document = ZentharCalculatorAudioProcessor::readStateDocument (data, static_cast<int> (size));

    if (document == nullptr || ! document->hasTagName ("PARAMETERS"))
    {
        check (savedState (processor) == before, "unreadable input changed the state");
        return 0;
    }

    const auto after = savedState (processor);
    auto& second = fixture.second;
    second.setStateInformation (after.getData(), static_cast<int> (after.getSize()));

    for (const auto* id : { ZentharCalculatorAudioProcessor::useHostId, ZentharCalculatorAudioProcessor::manualBpmId })
        check (real (second, id) == real (processor, id), "saved state restores to other values");

    return 0;
}
