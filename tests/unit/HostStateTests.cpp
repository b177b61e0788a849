// What a host saved, as the format wrappers receive it: the LV2 wrapper's
// base64 state text and the VST3 wrapper's component state with its private
// trailer, read before any framework decoder sees them.

#include "common/HostState.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::vector<std::uint8_t> decode (const std::string& text, std::size_t maxBytes = HostState::maxBytes)
{
    return HostState::fromBase64 (text.data(), text.size(), maxBytes);
}

std::vector<std::uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

juce::MemoryBlock savedState()
{
    ZentharCalculatorAudioProcessor processor;
    setParameter (processor, ZentharCalculatorAudioProcessor::manualBpmId, 140.0f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** The VST3 wrapper's form: the plug-in's state, a zero, the private data,
    its size and the trailer's name. */
juce::MemoryBlock withTrailer (const juce::MemoryBlock& pluginState, const juce::MemoryBlock& privateData, juce::int64 storedSize)
{
    juce::MemoryOutputStream out;
    out.write (pluginState.getData(), pluginState.getSize());
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 (storedSize);
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

juce::MemoryBlock privateDataFor (bool bypassed)
{
    juce::ValueTree privateData ("JUCEPrivateData");
    privateData.setProperty ("Bypass", bypassed, nullptr);
    juce::MemoryOutputStream out;
    privateData.writeToStream (out);
    return out.getMemoryBlock();
}
} // namespace

TEST (HostStateBase64, DecodesWhatTheFrameworkEncodesAndRefusesEveryOtherForm)
{
    const auto state = savedState();
    const auto encoded = state.toBase64Encoding().toStdString();
    EXPECT_EQ (decode (encoded), bytesOf (state));

    juce::MemoryBlock largest (HostState::maxBytes, true);
    EXPECT_EQ (decode (largest.toBase64Encoding().toStdString()).size(), HostState::maxBytes);

    struct Refused
    {
        const char* name;
        std::string text;
    };
    const auto characters = encoded.substr (encoded.find ('.'));
    const Refused refused[] {
        { "a negative size (the framework allocates it as a huge one)", "-5.A" },
        { "a size far beyond any state (the framework allocates 2 GB)", "2000000000.A" },
        { "one byte beyond the largest state", juce::MemoryBlock (HostState::maxBytes + 1, true).toBase64Encoding().toStdString() },
        { "a size not matching its characters", std::to_string (state.getSize() + 1) + characters },
        { "a character short", encoded.substr (0, encoded.size() - 1) },
        { "a character too many", encoded + "A" },
        { "a character outside the framework's alphabet", encoded.substr (0, encoded.size() - 1) + "/" },
        { "a zero byte among the characters", encoded.substr (0, encoded.size() - 1) + std::string (1, '\0') },
        { "a leading zero in the size", "0" + encoded },
        { "a sign before the size", "+" + encoded },
        { "no size", characters },
        { "no dot", "12" },
        { "a size of nothing", "0." },
        { "empty", "" },
    };

    for (const auto& text : refused)
        EXPECT_TRUE (decode (text.text).empty()) << text.name;

    EXPECT_TRUE (decode (encoded, state.getSize() - 1).empty()) << "a state beyond the limit given";
    EXPECT_TRUE (HostState::fromBase64 (nullptr, 4, HostState::maxBytes).empty());
}

TEST (HostStateVst3, SplitsTheWrappersTrailerOnlyWhereItFits)
{
    const auto state = savedState();
    const auto pluginBytes = static_cast<int> (state.getSize());
    const auto bypassOn = privateDataFor (true);
    const auto bypassOff = privateDataFor (false);
    const auto otherData = juce::MemoryBlock ("\x01\x02\x03", 3);
    const auto size = [] (const juce::MemoryBlock& block) { return static_cast<juce::int64> (block.getSize()); };

    struct Split
    {
        const char* name;
        juce::MemoryBlock blob;
        int pluginStateBytes;
        std::optional<bool> bypassed;
    };
    const Split cases[] {
        { "the wrapper's state, bypassed", withTrailer (state, bypassOn, size (bypassOn)), pluginBytes, true },
        { "the wrapper's state, not bypassed", withTrailer (state, bypassOff, size (bypassOff)), pluginBytes, false },
        { "no private data", withTrailer (state, {}, 0), pluginBytes, std::nullopt },
        { "private data of another form, ignored", withTrailer (state, otherData, size (otherData)), pluginBytes, std::nullopt },
        { "no trailer", state, pluginBytes, std::nullopt },
        { "a private size one beyond what precedes it", withTrailer (state, bypassOn, size (bypassOn) + pluginBytes + 9), 0, std::nullopt },
        { "a private size reaching into the zero", withTrailer ({}, bypassOn, size (bypassOn) + 1), 0, std::nullopt },
        { "a private size that reads as negative", withTrailer (state, bypassOn, -1), 0, std::nullopt },
        { "a private size of 2^63", withTrailer (state, bypassOn, std::numeric_limits<juce::int64>::min()), 0, std::nullopt },
        { "the trailer alone, too short for its zero", juce::MemoryBlock ("\0\0\0\0\0\0\0\0JUCEPrivateData", 23), 0, std::nullopt },
    };

    for (const auto& split : cases)
    {
        const auto result = HostState::splitVst3State (split.blob.getData(), static_cast<int> (split.blob.getSize()));
        EXPECT_EQ (result.pluginStateBytes, split.pluginStateBytes) << split.name;
        EXPECT_EQ (result.bypassed, split.bypassed) << split.name;
    }

    EXPECT_EQ (HostState::splitVst3State (nullptr, 10).pluginStateBytes, 0);
    EXPECT_EQ (HostState::splitVst3State (state.getData(), 0).pluginStateBytes, 0);
    EXPECT_EQ (HostState::splitVst3State (state.getData(), -1).pluginStateBytes, 0);
}
