#pragma once

#include "TestPlayHead.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** Sets a parameter to a value in its own units (e.g. 140 BPM), as a host
    does through the normalised value. */
inline void setParameter (ZentharCalculatorAudioProcessor& processor, const char* id, float realValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

/** One stereo block of silence through the processor, with whatever play
    head it has. */
inline void runBlock (juce::AudioProcessor& processor, int numSamples = 64)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

/** One block run while a play head reports this tempo (or a position
    without one), as a host's audio thread does; the play head is taken away
    again afterwards. */
inline void runBlockAtTempo (juce::AudioProcessor& processor, std::optional<double> bpm)
{
    TestPlayHead playHead;
    playHead.bpm = bpm;
    processor.setPlayHead (&playHead);
    runBlock (processor);
    processor.setPlayHead (nullptr);
}
