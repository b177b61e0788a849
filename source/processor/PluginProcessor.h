#pragma once

// The audio processor: its display row type, the host-facing overrides, the
// tempo and timing-row functions the editor polls, and the session state.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

/** Pass-through effect that samples the host tempo and serves the tempo
    reference tables to its editor. */
class ZentharCalculatorAudioProcessor : public juce::AudioProcessor
{
public:
    /** One row of the timing table: the note value and its straight, dotted
        and triplet cells, already formatted. */
    struct DisplayRow
    {
        juce::String label, normal, dotted, triplet;
    };

    ZentharCalculatorAudioProcessor();
    ~ZentharCalculatorAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The XML document in a state blob, or null when the blob is not one the
        plug-in can read safely: the framework's XML-in-binary wrapper around
        text that the outside-XML reader accepts. The root's name is not
        checked. */
    static std::unique_ptr<juce::XmlElement> readStateDocument (const void* data, int sizeInBytes);

    /** The tempo every table is computed for: the host's when the switch is on
        and the host has reported one, else the manual tempo; never below 1. */
    double getEffectiveBpm() const;

    /** The number of timing rows: the note values 1/1 down to 1/512. */
    static constexpr int numTimingRows = 10;

    /** The ten rows of the timing table, 1/1 down to 1/512, for a tempo. */
    std::vector<DisplayRow> buildRows (double bpm) const;

    /** "<ms> ms / <hz> Hz", both with two decimals. */
    static juce::String formatCell (double ms, double hz);

    /** The host-tempo switch rule: on when the parameter is missing or its raw
        value is above 0.5. */
    static bool isSwitchOn (const std::atomic<float>* rawUseHost);

    /** Stores the editor's size on the parameter state, so that it travels
        with the saved session. Safe against a host saving or restoring the
        state on another thread at the same moment. */
    void storeEditorSize (int width, int height);

    /** The editor size stored on the parameter state, each dimension falling
        back to the given one when the state has none. Guarded like the write. */
    juce::Point<int> getStoredEditorSize (juce::Point<int> fallback) const;

    static constexpr const char* useHostId = "useHost";
    static constexpr const char* manualBpmId = "manualBpm";

    /** The keys of the remembered editor size, in the plug-in state and in
        the per-user settings file alike. */
    static constexpr const char* editorWidthKey = "editorWidth";
    static constexpr const char* editorHeightKey = "editorHeight";

    juce::AudioProcessorValueTreeState parameters;

private:
    void sanitiseParameterChildren (juce::ValueTree& restored) const;
    void keepParametersMissingFrom (juce::ValueTree& restored) const;
    juce::ValueTree withoutWhatHasNoEffect (const juce::ValueTree& state) const;
    static juce::ValueTree childHoldingValueOf (const juce::RangedAudioParameter& parameter);

    // Serialises the editor's size writes with the host's state save and
    // restore, which may run on another thread. Never taken on the audio thread.
    juce::CriticalSection stateLock;

    std::atomic<double> hostBpm { 120.0 };
    std::atomic<bool> hostBpmValid { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentharCalculatorAudioProcessor)
};
