// What a host saved, handed back to the built plug-ins through the
// framework's format wrappers, crafted as a damaged session or preset file
// would hand it: the LV2 wrapper's state text through the LV2 state
// interface of the bundle's binary itself, the VST3 component state through
// the framework's VST3 hosting. A session the plug-in saved must still
// restore.

#include "HostedBundles.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <string>

namespace
{
using namespace HostTesting;

constexpr float savedBpm = 140.0f;
constexpr float defaultBpm = 120.0f;
constexpr float halfTempoStep = 0.005f;
const juce::NormalisableRange<float> manualBpmRange { 20.0f, 300.0f };

/** A state the plug-in reads: the framework's XML-in-binary form of a
    document that sets the manual tempo. */
juce::MemoryBlock stateSettingTempo()
{
    juce::XmlElement document ("PARAMETERS");
    auto* param = document.createNewChildElement ("PARAM");
    param->setAttribute ("id", "manualBpm");
    param->setAttribute ("value", static_cast<double> (savedBpm));

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (document, state);
    return state;
}

/** The manual tempo in a state the plug-in saved, or NaN. */
float tempoIn (const juce::MemoryBlock& state)
{
    if (const auto document = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize())))
        for (const auto* param : document->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "manualBpm")
                return static_cast<float> (param->getDoubleAttribute ("value"));

    return std::numeric_limits<float>::quiet_NaN();
}

//==========================================================================
/** The built LV2 binary, instantiated with the features the framework's
    LV2 wrapper asks for, its state set and read through the LV2 state
    interface as a host does from a session. */
class Lv2Plugin
{
public:
    Lv2Plugin()
    {
        const auto binary = lv2Bundle().getChildFile (ZENTHAR_LV2_BINARY_NAME);

        if (! library.open (binary.getFullPathName()))
            return;

        const auto entry = reinterpret_cast<LV2_Descriptor_Function> (library.getFunction ("lv2_descriptor"));
        descriptor = entry != nullptr ? entry (0) : nullptr;

        if (descriptor == nullptr)
            return;

        options[0] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (blockLength), map (LV2_ATOM__Int), &blockLength };
        const auto bundlePath = binary.getParentDirectory().getFullPathName() + "/";
        handle = descriptor->instantiate (descriptor, sampleRate, bundlePath.toRawUTF8(), features);

        if (handle != nullptr)
            stateInterface = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    }

    ~Lv2Plugin()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
    }

    bool isReady() const { return stateInterface != nullptr; }

    /** Restores from a session whose state text is this. */
    void restore (const std::string& text)
    {
        retrievedText = text;
        stateInterface->restore (handle, retrieve, this, 0, features);
    }

    /** The state text the plug-in saves. */
    std::string store()
    {
        storedText.clear();
        stateInterface->save (handle, storeValue, this, 0, features);
        return storedText;
    }

private:
    LV2_URID map (const char* uri)
    {
        return uris.emplace (uri, static_cast<LV2_URID> (uris.size() + 1)).first->second;
    }

    static LV2_URID mapUri (LV2_URID_Map_Handle host, const char* uri) { return static_cast<Lv2Plugin*> (host)->map (uri); }

    static const void* retrieve (LV2_State_Handle host, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& plugin = *static_cast<Lv2Plugin*> (host);

        if (key != plugin.map (ZENTHAR_LV2_URI ":StateString"))
            return nullptr;

        *size = plugin.retrievedText.size() + 1;
        *type = plugin.map (LV2_ATOM__String);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return plugin.retrievedText.c_str();
    }

    static LV2_State_Status storeValue (LV2_State_Handle host, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
    {
        auto& plugin = *static_cast<Lv2Plugin*> (host);

        if (key == plugin.map (ZENTHAR_LV2_URI ":StateString") && size > 0)
            plugin.storedText.assign (static_cast<const char*> (value), size - 1);

        return LV2_STATE_SUCCESS;
    }

    juce::DynamicLibrary library;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* stateInterface = nullptr;

    std::map<std::string, LV2_URID> uris;
    LV2_URID_Map uridMap { this, mapUri };
    int32_t blockLength = maxBlockSize;
    LV2_Options_Option options[2] {};
    const LV2_Feature mapFeature { LV2_URID__map, &uridMap };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    const LV2_Feature* const features[4] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

    std::string retrievedText, storedText;
};

float tempoInText (const std::string& text)
{
    juce::MemoryBlock state;
    return state.fromBase64Encoding (juce::String (text)) ? tempoIn (state) : std::numeric_limits<float>::quiet_NaN();
}

//==========================================================================
/** The VST3 wrapper's component state: the plug-in's own state, a zero,
    the wrapper's private data, its size as stored and the trailer's name. */
juce::MemoryBlock componentState (const juce::MemoryBlock& privateData, juce::uint64 storedSize)
{
    const auto pluginState = stateSettingTempo();
    juce::MemoryOutputStream out;
    out.write (pluginState.getData(), pluginState.getSize());
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 (static_cast<juce::int64> (storedSize));
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

/** A value tree in the framework's binary form, each node the only child
    of the one before: its reader recurses once per level. */
juce::MemoryBlock nestedPrivateData (int depth)
{
    juce::MemoryOutputStream out;

    for (int level = 0; level < depth; ++level)
    {
        out.writeString ("a");
        out.writeCompressedInt (0); // properties
        out.writeCompressedInt (level + 1 < depth ? 1 : 0); // children
    }

    return out.getMemoryBlock();
}

/** What the framework's VST3 host saves for a plug-in: its component state
    in base64 inside the host's own XML-in-binary document. */
juce::MemoryBlock hostStateHolding (const juce::MemoryBlock& component)
{
    juce::XmlElement document ("VST3PluginState");
    document.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (document, state);
    return state;
}

std::unique_ptr<juce::AudioPluginInstance> createVst3Instance()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, vst3Bundle().getFullPathName());

    if (types.size() != 1)
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*types.getFirst(), sampleRate, maxBlockSize, error);
}

float hostedTempo (juce::AudioPluginInstance& instance)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == "Manual BPM")
            return manualBpmRange.convertFrom0to1 (parameter->getValue());

    return std::numeric_limits<float>::quiet_NaN();
}

bool isNear (float value, float expected) { return std::abs (value - expected) < halfTempoStep; }
} // namespace

//==============================================================================
TEST (Lv2WrapperState, RefusesAStateTextOfACraftedSizeAndRestoresItsOwn)
{
    Lv2Plugin plugin;
    ASSERT_TRUE (plugin.isReady()) << "cannot instantiate the LV2 binary " ZENTHAR_LV2_BINARY_NAME;

    // The framework's LV2 wrapper would allocate the size before the dot:
    // this one throws std::bad_alloc, which aborts a host written in C.
    plugin.restore (stateSettingTempo().toBase64Encoding().toStdString());
    const auto saved = plugin.store();
    EXPECT_TRUE (isNear (tempoInText (saved), savedBpm)) << saved;

    EXPECT_NO_THROW (plugin.restore ("-5.A"));
    EXPECT_TRUE (isNear (tempoInText (plugin.store()), savedBpm)) << "a refused state changes nothing";

    Lv2Plugin second;
    ASSERT_TRUE (second.isReady());
    second.restore (saved);
    EXPECT_EQ (second.store(), saved) << "the plug-in's own saved state restores as it was";
}

TEST (Vst3WrapperState, RestoresTheWrappersOwnBypassWithTheState)
{
    // The wrapper adds a bypass of its own and saves it in its private data,
    // which the restore compares with the forms the wrapper writes.
    for (const auto bypassed : { 1.0f, 0.0f })
    {
        const auto original = createVst3Instance();
        ASSERT_NE (original, nullptr);
        ASSERT_NE (original->getBypassParameter(), nullptr);
        original->getBypassParameter()->setValueNotifyingHost (bypassed);
        processOneBlock (*original);

        juce::MemoryBlock state;
        original->getStateInformation (state);

        const auto restored = createVst3Instance();
        ASSERT_NE (restored, nullptr);
        restored->getBypassParameter()->setValueNotifyingHost (1.0f - bypassed);
        processOneBlock (*restored);
        restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        EXPECT_EQ (restored->getBypassParameter()->getValue(), bypassed);
    }
}

TEST (Vst3WrapperState, ReadsTheWrappersTrailerWithoutTrustingIt)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    struct Crafted
    {
        const char* name;
        juce::MemoryBlock component;
        float restoredBpm;
    };
    // The framework's VST3 wrapper subtracts the stored size as it stands and
    // reads the private data from where that points (here far outside the
    // state), and decodes private data of any depth recursively.
    const auto deep = nestedPrivateData (500000);
    const Crafted cases[] {
        { "the wrapper's own form", componentState ({}, 0), savedBpm },
        { "a private size of 2^63 + 16", componentState (deep, (juce::uint64 (1) << 63) + 16), defaultBpm },
        { "private data nested 500000 deep", componentState (deep, deep.getSize()), savedBpm },
    };

    for (const auto& crafted : cases)
    {
        const auto state = hostStateHolding (crafted.component);

        // Restored in a process of its own, which exits with 0 when the
        // plug-in took the state (or refused it) as expected.
        EXPECT_EXIT (
            {
                const auto instance = createVst3Instance();
                if (instance == nullptr)
                    std::_Exit (2);
                instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                std::_Exit (isNear (hostedTempo (*instance), crafted.restoredBpm) ? 0 : 1);
            },
            testing::ExitedWithCode (0),
            "")
            << crafted.name;
    }
}
