#pragma once

#include "../processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZentharCalculatorAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZentharCalculatorAudioProcessorEditor (ZentharCalculatorAudioProcessor&);
    ~ZentharCalculatorAudioProcessorEditor() override;

private:
    ZentharCalculatorAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentharCalculatorAudioProcessorEditor)
};
