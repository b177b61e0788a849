// The values the framework's Standalone wrapper takes from the app's settings
// file, each checked in the form the wrapper writes it before the wrapper
// decodes it: its own decoders trust what they are given (the base64 size
// before the dot is allocated as it stands, number texts overflow).

#include "StandaloneSettings.h"

#include "../common/HostState.h"
#include "../common/NumberText.h"
#include "../common/OutsideXml.h"
#include "../processor/PluginProcessor.h"

namespace StandaloneSettings
{
namespace
{
    // The framework's XML-in-binary state wrapper (copyXmlToBinary): magic
    // number, text length, the text, a zero byte.
    constexpr int stateHeaderBytes = 8;
    constexpr int stateTerminatorBytes = 1;

    // A window's place on the desktop, far beyond any display's, yet never
    // near the overflow of the framework's rectangle sums.
    constexpr int maxWindowCoordinate = 1 << 20;

    // The audio setup's channel masks as the framework writes them: one bit
    // per channel, far more channels than any device has.
    constexpr int maxChannelBits = 1024;
    constexpr int maxNumberTextLength = 32;
    constexpr double maxSampleRate = 1.0e7;
    constexpr int maxBufferSize = 1 << 20;

    // The audio setup is one element with one level of children.
    const OutsideXml::Limits audioSetupLimits { static_cast<std::size_t> (maxBytes), 2, 16 };

    /** Exactly what MemoryBlock::toBase64Encoding writes for a block the
        plug-in's state reader accepts: the form is checked before anything
        is decoded (HostState::fromBase64), so decoding allocates no more
        than the text's own size. */
    bool isEncodedState (const juce::String& value)
    {
        const auto state = HostState::fromBase64 (value.toRawUTF8(), value.getNumBytesAsUTF8(), HostState::maxBytes);
        const auto size = static_cast<juce::int64> (state.size());

        if (size <= stateHeaderBytes)
            return false;

        // The whole block is the wrapper and the text it names, as the
        // plug-in writes it, and the text is one the state reader accepts.
        const auto storedLength = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt (state.data() + 4));

        return storedLength == size - stateHeaderBytes - stateTerminatorBytes
               && ZentharCalculatorAudioProcessor::readStateDocument (state.data(), static_cast<int> (size)) != nullptr;
    }

    /** A whole number exactly as the framework writes an int. */
    bool isWholeNumber (const juce::String& text, int limit)
    {
        const auto number = NumberText::readLeadingInt (text);
        return number.has_value() && juce::String (*number) == text && *number >= -limit && *number <= limit;
    }

    bool isSampleRate (const juce::String& text)
    {
        const auto rate = NumberText::readLeadingDouble (text);
        return text.length() <= maxNumberTextLength && text.containsOnly ("0123456789.eE+-") && rate.has_value()
               && *rate > 0.0 && *rate <= maxSampleRate;
    }

    bool isChannelMask (const juce::String& text)
    {
        return text.length() <= maxChannelBits && text.containsOnly ("01");
    }

    /** An element whose name and attribute names are ASCII, as the device
        manager writes them and as the framework's parser (which reads the
        value again) takes names in any locale. */
    bool hasPlainNames (const juce::XmlElement& element)
    {
        const auto isPlain = [] (const juce::String& name) {
            return name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.");
        };

        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (! isPlain (element.getAttributeName (i)))
                return false;

        return isPlain (element.getTagName());
    }

    /** The device manager's state as it writes it: a DEVICESETUP element
        with MIDIINPUT children, its numbers in the forms it writes. Names
        of devices are text, never decoded. */
    bool isAudioSetup (const juce::String& value)
    {
        // Nothing before the element, as the framework writes it.
        const auto xml = value.startsWithChar ('<') ? OutsideXml::parse (value.toRawUTF8(), value.getNumBytesAsUTF8(), audioSetupLimits) : nullptr;

        if (xml == nullptr || ! xml->hasTagName ("DEVICESETUP") || ! hasPlainNames (*xml))
            return false;

        for (const auto* child : xml->getChildIterator())
            if (! child->hasTagName ("MIDIINPUT") || ! hasPlainNames (*child))
                return false;

        const auto holds = [&xml] (const char* name, auto&& isUsable) {
            return ! xml->hasAttribute (name) || isUsable (xml->getStringAttribute (name));
        };

        return holds ("audioDeviceRate", isSampleRate)
               && holds ("audioDeviceBufferSize", [] (const juce::String& t) { return isWholeNumber (t, maxBufferSize); })
               && holds ("audioDeviceInChans", isChannelMask) && holds ("audioDeviceOutChans", isChannelMask);
    }
} // namespace

bool isUsableValue (const juce::String& name, const juce::String& value)
{
    if (name == "filterState")
        return isEncodedState (value);

    // Empty when no device could be opened: the wrapper then finds no setup.
    if (name == "audioSetup")
        return value.isEmpty() || isAudioSetup (value);

    if (name == "windowX" || name == "windowY")
        return isWholeNumber (value, maxWindowCoordinate);

    if (name == "shouldMuteInput")
        return value == "0" || value == "1";

    if (name == "lastStateFile")
        return value.isEmpty() || juce::File::isAbsolutePath (value);

    return true;
}
} // namespace StandaloneSettings
