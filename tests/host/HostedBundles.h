#pragma once

// What the host tests share: the built bundles (or the ones the environment
// names) and a running host's processing between a change and what reads it.
//
// The environment variables ZENTHAR_VST3_BUNDLE and ZENTHAR_LV2_BUNDLE point
// the tests at other bundles than the built ones (the package test runs them
// on an installed package).

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace HostTesting
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 512;

inline juce::File bundleUnderTest (const char* environmentVariable, const char* builtBundle)
{
    const auto* chosen = std::getenv (environmentVariable);
    return juce::File (chosen != nullptr ? chosen : builtBundle);
}

inline juce::File vst3Bundle() { return bundleUnderTest ("ZENTHAR_VST3_BUNDLE", ZENTHAR_VST3_BUNDLE); }
inline juce::File lv2Bundle() { return bundleUnderTest ("ZENTHAR_LV2_BUNDLE", ZENTHAR_LV2_BUNDLE); }

/** One silent block, as a running host processes between a parameter
    change or a restore and anything that reads the values back: the formats
    carry values between host and plug-in while processing (the VST3 host
    hands the plug-in the changes made since the last block, the LV2 plug-in
    reports restored values in its output atom messages). */
inline void processOneBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer { instance.getTotalNumOutputChannels(), maxBlockSize };
    buffer.clear();
    juce::MidiBuffer midi;

    instance.prepareToPlay (sampleRate, maxBlockSize);
    instance.processBlock (buffer, midi);
    instance.releaseResources();
}
} // namespace HostTesting
