/*
 * Checks the processor's channel layouts, fixed properties, parameters, audio pass-through and
 * choice of tempo through its public calls. For the tempo, a test sets a value on a play head,
 * runs a block so that the processor captures it, and then reads getEffectiveBpm(). The capture
 * outlives the block, so what an earlier block reported still counts in later checks on the same
 * processor. Changes to the switch and the manual tempo, in contrast, show up without another
 * block.
 */
#include "processor/PluginProcessor.h"
#include "support/ProcessorDriver.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
using Set = juce::AudioChannelSet;

// A disabled set adds no bus at all, so the layout for "no input" has an empty input list and not
// a bus with zero channels.
juce::AudioProcessor::BusesLayout layoutOf (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    if (! in.isDisabled())
        layout.inputBuses.add (in);
    if (! out.isDisabled())
        layout.outputBuses.add (out);
    return layout;
}

/** A processor fed blocks through a play head the test controls. */
struct ProcessorWithPlayHead : public testing::Test
{
    ProcessorWithPlayHead() { processor.setPlayHead (&playHead); }

    // The leading :: reaches the free helper, which the member of the same name would otherwise
    // hide.
    void runBlock() { ::runBlock (processor); }

    // The tempo stays on the play head for later blocks. An empty value means a position that
    // carries no tempo; hasPosition is left as it was.
    void runBlockWithTempo (std::optional<double> bpm)
    {
        playHead.bpm = bpm;
        runBlock();
    }

    void setParameter (const char* id, float realValue) { ::setParameter (processor, id, realValue); }

    // Declared before the processor and so destroyed after it: the processor holds a plain pointer
    // to the play head, which must not outlive its target.
    TestPlayHead playHead;
    ZentharCalculatorAudioProcessor processor;
};
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereo)
{
    struct Case
    {
        Set in, out;
        bool supported;
    };

    // The 5.1 and quadraphonic rows match on both sides and are still refused, so equal layouts
    // alone are not enough. A layout lacking either side is refused as well.
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    ZentharCalculatorAudioProcessor processor;

    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (layoutOf (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (Processor, DefaultsToStereoWithTheFrameworkDefaultsElsewhere)
{
    ZentharCalculatorAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Zenthar Calculator");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getLatencySamples(), 0);

    // There is a single program without a name: selecting 5 leaves the index at 0, renaming has no
    // effect, and indexes outside the range also give an empty name.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "Renamed");
    for (const auto index : { -1, 0, 1, 7 })
        EXPECT_TRUE (processor.getProgramName (index).isEmpty());
}

TEST (Processor, ParametersHaveTheirIdsNamesRangesAndDefaults)
{
    ZentharCalculatorAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 2);

    // The parameters are looked up by position, so their order is part of what is checked. A
    // different type makes the cast null, and the fatal checks below stop the test before it is
    // used.
    auto* useHost = dynamic_cast<juce::AudioParameterBool*> (parameters[0]);
    auto* manual = dynamic_cast<juce::AudioParameterFloat*> (parameters[1]);
    ASSERT_NE (useHost, nullptr);
    ASSERT_NE (manual, nullptr);

    EXPECT_EQ (useHost->getParameterID(), "useHost");
    EXPECT_EQ (useHost->getName (100), "Use Host BPM");
    EXPECT_TRUE (useHost->get());
    // JUCE's concrete parameter classes declare getText() private, while the base class has it
    // public, hence the base reference here and for the manual tempo below.
    const juce::AudioProcessorParameter& useHostBase = *useHost;
    EXPECT_EQ (useHostBase.getText (1.0f, 10), "On");
    EXPECT_EQ (useHostBase.getText (0.0f, 10), "Off");

    EXPECT_EQ (manual->getParameterID(), "manualBpm");
    EXPECT_EQ (manual->getName (100), "Manual BPM");
    EXPECT_FLOAT_EQ (manual->get(), 120.0f);
    EXPECT_FLOAT_EQ (manual->range.start, 20.0f);
    EXPECT_FLOAT_EQ (manual->range.end, 300.0f);
    EXPECT_FLOAT_EQ (manual->range.interval, 0.01f);
    const juce::AudioProcessorParameter& manualBase = *manual;
    // getText() takes the normalised value from 0 to 1, so the parameter's own getValue() is
    // passed and not 120.
    EXPECT_EQ (manualBase.getText (manualBase.getValue(), 10), "120.00");
    EXPECT_TRUE (manual->isAutomatable());
}

TEST_F (ProcessorWithPlayHead, PassesStereoAndMonoAudioThroughBitExactly)
{
    for (const auto channels : { 2, 1 })
    {
        const auto set = channels == 2 ? Set::stereo() : Set::mono();
        // The layout has to be in place before prepareToPlay(), and the buffer below needs the
        // same channel count. The second round switches the same processor from stereo to mono.
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (set, set)));
        processor.prepareToPlay (48000.0, 512);

        juce::Random random (1234 + channels);
        juce::AudioBuffer<float> buffer (channels, 512);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        // Denormals must survive too: the flush-to-zero mode is only for the
        // processor's own arithmetic, which touches no sample.
        buffer.setSample (0, 7, std::numeric_limits<float>::denorm_min());

        // processBlock() works in place, so the samples are copied first to have something to
        // compare with.
        juce::AudioBuffer<float> original (buffer);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        // Comparing bytes is stricter than comparing floats, which would accept -0 in place of 0.
        for (int ch = 0; ch < channels; ++ch)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), sizeof (float) * 512), 0)
                << channels << " channels, channel " << ch;
    }
}

TEST_F (ProcessorWithPlayHead, CapturesTheHostTempoAndKeepsTheLastOne)
{
    // The switch is on by default, but no block has run yet, so the manual default of 120 is used.
    EXPECT_DOUBLE_EQ (processor.getEffectiveBpm(), 120.0);

    // Three ways for a block to bring no tempo, in turn: a position without one, no position, and
    // no play head.
    runBlockWithTempo (std::nullopt);
    playHead.hasPosition = false;
    runBlock();
    processor.setPlayHead (nullptr);
    runBlock();
    setParameter ("manualBpm", 140.0f);
    EXPECT_DOUBLE_EQ (processor.getEffectiveBpm(), 140.0) << "no tempo was reported yet, so the manual one counts";

    processor.setPlayHead (&playHead);
    playHead.hasPosition = true;
    runBlockWithTempo (93.5);
    EXPECT_DOUBLE_EQ (processor.getEffectiveBpm(), 93.5);

    // 200 replaces 93.5, and the two blocks after it bring nothing, first for lack of a tempo and
    // then for lack of a position.
    runBlockWithTempo (200.0);
    runBlockWithTempo (std::nullopt);
    playHead.hasPosition = false;
    runBlock();
    EXPECT_DOUBLE_EQ (processor.getEffectiveBpm(), 200.0) << "a block without a tempo keeps the last capture";

    // Stopping and preparing again at another sample rate and block size must not clear the
    // capture.
    processor.releaseResources();
    processor.prepareToPlay (44100.0, 256);
    EXPECT_DOUBLE_EQ (processor.getEffectiveBpm(), 200.0);
}

TEST_F (ProcessorWithPlayHead, EffectiveTempoFollowsTheSwitchAndNeverDropsBelowOne)
{
    struct Case
    {
        std::optional<double> hostBpm;
        bool useHost;
        float manualBpm;
        double expected;
    };

    // Host tempos below 1 are raised to 1 but have no upper limit, so 450 passes, while the manual
    // tempo is held to 20 to 300. NaN must end at 1 too: comparisons with it are false, so
    // std::max (1.0, x) returns 1 for it, but std::max (x, 1.0) would return NaN.
    const Case cases[] {
        { std::nullopt, true, 120.0f, 120.0 },
        { 93.5, true, 140.0f, 93.5 },
        { 93.5, false, 140.0f, 140.0 },
        { 0.0, true, 140.0f, 1.0 },
        { -12.0, true, 140.0f, 1.0 },
        { 0.25, true, 140.0f, 1.0 },
        { 1.0, true, 140.0f, 1.0 },
        { 1.5, true, 140.0f, 1.5 },
        { std::numeric_limits<double>::quiet_NaN(), true, 140.0f, 1.0 },
        { 133.3333333, true, 140.0f, 133.3333333 },
        { 450.0, true, 140.0f, 450.0 },
        { std::nullopt, false, 20.0f, 20.0 },
        { std::nullopt, false, 300.0f, 300.0 },
        { std::nullopt, false, 500.0f, 300.0 },
        { std::nullopt, false, 5.0f, 20.0 },
    };

    for (const auto& c : cases)
    {
        // Each row needs its own processor, since a captured tempo persists and would leak into
        // the rows that report none.
        ZentharCalculatorAudioProcessor fresh;
        // The block runs before the switch is set, so the rows with the switch off show that a
        // tempo already captured is then passed over.
        runBlockAtTempo (fresh, c.hostBpm);
        ::setParameter (fresh, "useHost", c.useHost ? 1.0f : 0.0f);
        ::setParameter (fresh, "manualBpm", c.manualBpm);

        EXPECT_DOUBLE_EQ (fresh.getEffectiveBpm(), c.expected)
            << "host " << (c.hostBpm ? *c.hostBpm : -999.0) << ", switch " << c.useHost << ", manual " << c.manualBpm;
    }
}

TEST (Processor, SwitchRuleTreatsMissingAsOnAndHalfAsOff)
{
    struct Case
    {
        float raw;
        bool on;
    };

    // The value must be strictly above one half, so 0.5 itself is off. NaN fails that comparison
    // and is off as well.
    const Case cases[] { { 1.0f, true }, { 0.51f, true }, { 0.5f, false }, { 0.0f, false }, { std::numeric_limits<float>::quiet_NaN(), false } };

    for (const auto& c : cases)
    {
        std::atomic<float> raw { c.raw };
        EXPECT_EQ (ZentharCalculatorAudioProcessor::isSwitchOn (&raw), c.on) << c.raw;
    }

    // getRawParameterValue() returns null for an id it does not know, which is how a missing
    // switch would arrive here.
    EXPECT_TRUE (ZentharCalculatorAudioProcessor::isSwitchOn (nullptr));
}
