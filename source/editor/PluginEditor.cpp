#include "PluginEditor.h"

ZentharCalculatorAudioProcessorEditor::ZentharCalculatorAudioProcessorEditor (ZentharCalculatorAudioProcessor& p)
    : AudioProcessorEditor (p), processorRef (p)
{
    setSize (1180, 860);
}

ZentharCalculatorAudioProcessorEditor::~ZentharCalculatorAudioProcessorEditor() = default;
