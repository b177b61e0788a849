// Loads the built VST3 and LV2 bundles through JUCE's own plug-in hosting and
// checks what a host sees: the plug-in's identity, its two parameters, the
// bus layouts it agrees to, bit-exact pass-through and the saved state.
//
// The environment variables ZENTHAR_VST3_BUNDLE and ZENTHAR_LV2_BUNDLE point
// the tests at other bundles than the built ones (the package test runs them
// on an installed package).

#include "../support/TemporaryHome.h"
#include "HostedBundles.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace
{
using namespace HostTesting;

constexpr juce::int64 signalSeed = 0x5a3e7c11;
constexpr int specialValueSpacing = 37; // samples between planted special values
constexpr int maxTextLength = 100;
constexpr float normalisedTolerance = 1.0e-6f;
constexpr float halfTempoStep = 0.005f; // the tempo's grid is 0.01 BPM

const juce::String pluginName { "Zenthar Calculator" };
const juce::String companyName { "Quandrel" };
const juce::NormalisableRange<float> manualBpmRange { 20.0f, 300.0f };

//==========================================================================
/** A fresh temporary HOME for the lifetime of a test, with the built LV2
        bundle in the folder of it where JUCE's LV2 host looks for bundles:
        linked into ~/.lv2, or on Windows copied into %APPDATA%\LV2 (links
        there need rights a test does not have). Nothing is written outside
        the temporary folder. */
class ScopedPrivateHome
{
public:
    ScopedPrivateHome()
    {
        ready = bundle.isDirectory() && place.getParentDirectory().createDirectory()
#if JUCE_WINDOWS
                && bundle.copyDirectoryTo (place);
#else
                && bundle.createSymbolicLink (place, false);
#endif
    }

    bool isReady() const { return ready; }

private:
    const ScopedTemporaryHome home;
    const juce::File bundle { lv2Bundle() };
#if JUCE_WINDOWS
    const juce::File place { juce::File (juce::SystemStats::getEnvironmentVariable ("APPDATA", {})).getChildFile ("LV2").getChildFile (bundle.getFileName()) };
#else
    const juce::File place { home.getFolder().getChildFile (".lv2").getChildFile (bundle.getFileName()) };
#endif
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedPrivateHome)
};

//==========================================================================
struct FormatCase
{
    const char* name;
    std::unique_ptr<juce::AudioPluginFormat> (*createFormat)();
    juce::String (*identifier)();
    bool acceptsMono; // LV2 ports are fixed: only the declared stereo layout
    bool showsPluginText; // VST3 asks the plug-in for a value's text, LV2 hosts format it
    bool keepsParameterOrder; // lilv hands LV2 parameters over sorted by their URI
    bool describesChannels; // whether the description carries the channel counts
};

// Since JUCE 7.0.6 the VST3 host describes a plug-in from the bundle's
// moduleinfo.json, which carries no channel counts (they read 0): only
// the loaded instance has them.
constexpr bool vst3DescriptionHasChannels = JUCE_VERSION < 0x070006;

std::unique_ptr<juce::AudioPluginFormat> createVst3Format() { return std::make_unique<juce::VST3PluginFormat>(); }
std::unique_ptr<juce::AudioPluginFormat> createLv2Format() { return std::make_unique<juce::LV2PluginFormat>(); }

juce::String vst3Identifier() { return vst3Bundle().getFullPathName(); }
juce::String lv2Identifier() { return ZENTHAR_LV2_URI; }

const FormatCase formatCases[] {
    { "VST3", createVst3Format, vst3Identifier, true, true, true, vst3DescriptionHasChannels },
    { "LV2", createLv2Format, lv2Identifier, false, false, false, true },
};

//==========================================================================
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input,
                                              const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

/** The parameters a host shows, without the bypass switch that a format
        wrapper may add of its own. */
juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance& instance)
{
    auto parameters = instance.getParameters();
    parameters.removeFirstMatchingValue (instance.getBypassParameter());
    return parameters;
}

/** The plug-in's two parameters, found by their names: the formats do not
        agree on the IDs a host sees, nor (LV2) on their order. */
struct PluginParameters
{
    explicit PluginParameters (juce::AudioPluginInstance& instance)
        : all (pluginParameters (instance))
        , useHost (findByName ("Use Host BPM"))
        , manualBpm (findByName ("Manual BPM"))
    {
    }

    bool areComplete() const { return all.size() == 2 && useHost != nullptr && manualBpm != nullptr; }

    juce::Array<juce::AudioProcessorParameter*> all;
    juce::AudioProcessorParameter* useHost;
    juce::AudioProcessorParameter* manualBpm;

private:
    juce::AudioProcessorParameter* findByName (const juce::String& name) const
    {
        for (auto* parameter : all)
            if (parameter->getName (maxTextLength) == name)
                return parameter;

        return nullptr;
    }
};

/** Random audio in [-1, 1] with values that any arithmetic on the way
        would alter: the smallest denormal, negative zero, NaN, infinity and
        the largest float. */
void fillWithTestSignal (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    constexpr float specialValues[] { std::numeric_limits<float>::denorm_min(),
                                      -0.0f,
                                      std::numeric_limits<float>::quiet_NaN(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::max() };

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = random.nextFloat() * 2.0f - 1.0f;

        for (int i = 0; i < buffer.getNumSamples(); i += specialValueSpacing)
            samples[i] = specialValues[(size_t) (i / specialValueSpacing) % std::size (specialValues)];
    }
}

void expectBitExactPassThrough (juce::AudioPluginInstance& instance, int numChannels)
{
    juce::Random random { signalSeed };
    juce::MidiBuffer midi;

    instance.prepareToPlay (sampleRate, maxBlockSize);

    for (const auto blockSize : { maxBlockSize, 1, 117, maxBlockSize })
    {
        juce::AudioBuffer<float> input { numChannels, blockSize };
        fillWithTestSignal (input, random);

        auto buffer = input;
        instance.processBlock (buffer, midi);

        for (int channel = 0; channel < numChannels; ++channel)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (channel),
                                    input.getReadPointer (channel),
                                    sizeof (float) * (size_t) blockSize),
                       0)
                << numChannels << " channel(s), channel " << channel << ", block of " << blockSize;
    }

    instance.releaseResources();
}
}

//==============================================================================
class HostedPluginTest : public testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (home.isReady()) << "cannot put the LV2 bundle in the private home (is it built?) " << lv2Bundle().getFullPathName();

        format = GetParam().createFormat();

        const auto identifier = GetParam().identifier();
        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile (types, identifier);
        ASSERT_EQ (types.size(), 1) << "plug-ins found in " << identifier;
        description = *types.getFirst();
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, sampleRate, maxBlockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    ScopedPrivateHome home;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

TEST_P (HostedPluginTest, DescribesAStereoEffectWithoutMidiOrLatency)
{
    EXPECT_EQ (description.name, pluginName);
    EXPECT_EQ (description.manufacturerName, companyName);
    EXPECT_FALSE (description.isInstrument);

    if (GetParam().describesChannels)
    {
        EXPECT_EQ (description.numInputChannels, 2);
        EXPECT_EQ (description.numOutputChannels, 2);
    }

    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (instance->getName(), pluginName);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
}

TEST_P (HostedPluginTest, ShowsTheTwoParametersWithTheirDefaultsAndTexts)
{
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const PluginParameters parameters { *instance };
    ASSERT_TRUE (parameters.areComplete()) << parameters.all.size() << " parameter(s)";

    if (GetParam().keepsParameterOrder)
    {
        EXPECT_EQ (parameters.all[0], parameters.useHost);
        EXPECT_EQ (parameters.all[1], parameters.manualBpm);
    }

    const auto& useHost = *parameters.useHost;
    EXPECT_EQ (useHost.getDefaultValue(), 1.0f);
    EXPECT_EQ (useHost.getValue(), 1.0f);
    EXPECT_EQ (useHost.getText (1.0f, maxTextLength), juce::String ("On"));
    EXPECT_EQ (useHost.getText (0.0f, maxTextLength), juce::String ("Off"));

    const auto& manualBpm = *parameters.manualBpm;
    EXPECT_NEAR (manualBpm.getDefaultValue(), manualBpmRange.convertTo0to1 (120.0f), normalisedTolerance);
    EXPECT_NEAR (manualBpm.getValue(), manualBpmRange.convertTo0to1 (120.0f), normalisedTolerance);

    struct TempoText
    {
        float bpm;
        const char* pluginText;
        const char* hostText;
    };
    const TempoText tempoTexts[] { { 20.0f, "20.00", "20" },
                                   { 120.0f, "120.00", "120" },
                                   { 93.5f, "93.50", "93.5" },
                                   { 300.0f, "300.00", "300" } };

    for (const auto& tempo : tempoTexts)
        EXPECT_EQ (manualBpm.getText (manualBpmRange.convertTo0to1 (tempo.bpm), maxTextLength),
                   juce::String (GetParam().showsPluginText ? tempo.pluginText : tempo.hostText));
}

TEST_P (HostedPluginTest, AgreesOnlyToMatchingMonoOrStereoLayouts)
{
    const auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    struct LayoutCase
    {
        const char* name;
        juce::AudioChannelSet input, output;
        bool supported;
    };
    const LayoutCase layoutCases[] { { "stereo to stereo", stereo, stereo, true },
                                     { "mono to mono", mono, mono, GetParam().acceptsMono },
                                     { "mono to stereo", mono, stereo, false },
                                     { "stereo to mono", stereo, mono, false } };

    for (const auto& layout : layoutCases)
        EXPECT_EQ (instance->checkBusesLayoutSupported (makeLayout (layout.input, layout.output)), layout.supported)
            << layout.name;
}

TEST_P (HostedPluginTest, PassesAudioThroughBitExactInEveryAcceptedLayout)
{
    for (const auto& channelSet : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        if (channelSet == juce::AudioChannelSet::mono() && ! GetParam().acceptsMono)
            continue;

        const auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->setBusesLayout (makeLayout (channelSet, channelSet))) << channelSet.getDescription();

        expectBitExactPassThrough (*instance, channelSet.size());
    }
}

TEST_P (HostedPluginTest, RestoresChangedParametersIntoASecondInstance)
{
    constexpr float savedBpm = 93.47f;

    const auto original = createInstance();
    ASSERT_NE (original, nullptr);

    const PluginParameters originalParameters { *original };
    ASSERT_TRUE (originalParameters.areComplete());
    originalParameters.useHost->setValueNotifyingHost (0.0f);
    originalParameters.manualBpm->setValueNotifyingHost (manualBpmRange.convertTo0to1 (savedBpm));
    processOneBlock (*original);

    juce::MemoryBlock state;
    original->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    const auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    processOneBlock (*restored);

    const PluginParameters restoredParameters { *restored };
    ASSERT_TRUE (restoredParameters.areComplete());
    EXPECT_EQ (restoredParameters.useHost->getValue(), 0.0f);
    EXPECT_NEAR (manualBpmRange.convertFrom0to1 (restoredParameters.manualBpm->getValue()), savedBpm, halfTempoStep);

    if (GetParam().showsPluginText)
    {
        EXPECT_EQ (restoredParameters.useHost->getCurrentValueAsText(), juce::String ("Off"));
        EXPECT_EQ (restoredParameters.manualBpm->getCurrentValueAsText(), juce::String ("93.47"));
    }
}

INSTANTIATE_TEST_SUITE_P (Formats,
                          HostedPluginTest,
                          testing::ValuesIn (formatCases),
                          [] (const testing::TestParamInfo<FormatCase>& formatInfo) { return std::string (formatInfo.param.name); });
