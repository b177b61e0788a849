#include "HostState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace HostState
{
namespace
{
    // The framework's own base64 alphabet (MemoryBlock::toBase64Encoding).
    constexpr const char* base64Characters = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    // Enough digits for any size up to a state's, too few to overflow.
    constexpr std::size_t maxSizeDigits = 9;

    // The VST3 wrapper's trailer: the private data's size, then its name.
    constexpr const char* privateDataName = "JUCEPrivateData";
    constexpr std::size_t privateDataNameBytes = 15;
    constexpr std::size_t sizeFieldBytes = 8;
    constexpr std::size_t trailerBytes = sizeFieldBytes + privateDataNameBytes;
    constexpr std::size_t leadingZeroBytes = 8;

    bool isBase64Character (char c)
    {
        return c != 0 && std::strchr (base64Characters, c) != nullptr;
    }

    /** The private data exactly as the wrapper writes it for a bypass. */
    juce::MemoryBlock privateDataFor (bool bypassed)
    {
        juce::ValueTree privateData (privateDataName);
        privateData.setProperty ("Bypass", juce::var (bypassed), nullptr);

        juce::MemoryOutputStream out;
        privateData.writeToStream (out);
        return out.getMemoryBlock();
    }

    std::optional<bool> bypassIn (const char* data, std::size_t numBytes)
    {
        static const juce::MemoryBlock bypassedOn = privateDataFor (true), bypassedOff = privateDataFor (false);

        for (const auto* candidate : { &bypassedOn, &bypassedOff })
            if (candidate->getSize() == numBytes && std::memcmp (candidate->getData(), data, numBytes) == 0)
                return candidate == &bypassedOn;

        return {};
    }
}

std::vector<std::uint8_t> fromBase64 (const char* text, std::size_t numBytes, std::size_t maxStateBytes)
{
    if (text == nullptr)
        return {};

    const auto* dot = static_cast<const char*> (std::memchr (text, '.', numBytes));

    if (dot == nullptr || dot == text || static_cast<std::size_t> (dot - text) > maxSizeDigits || text[0] == '0')
        return {};

    std::size_t size = 0;

    for (const auto* digit = text; digit < dot; ++digit)
    {
        if (*digit < '0' || *digit > '9')
            return {};

        size = size * 10 + static_cast<std::size_t> (*digit - '0');
    }

    const auto* characters = dot + 1;
    const auto numCharacters = numBytes - static_cast<std::size_t> (characters - text);

    if (size > maxStateBytes || numCharacters != (size * 8 + 5) / 6)
        return {};

    for (std::size_t i = 0; i < numCharacters; ++i)
        if (! isBase64Character (characters[i]))
            return {};

    // Checked: the framework's decoder allocates the size the text names and
    // fills it from exactly as many characters as that size takes.
    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (juce::String (text, numBytes)) || block.getSize() != size)
        return {};

    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    return { bytes, bytes + size };
}

Vst3State splitVst3State (const void* data, int numBytes)
{
    if (data == nullptr || numBytes <= 0)
        return {};

    const auto size = static_cast<std::size_t> (numBytes);
    const auto* bytes = static_cast<const char*> (data);

    if (size < trailerBytes || std::memcmp (bytes + size - privateDataNameBytes, privateDataName, privateDataNameBytes) != 0)
        return { numBytes, {} };

    // The private data and the zero before it must fit in front of the
    // trailer: the framework subtracts the size as it stands. A size that
    // reads as negative is, unsigned, one beyond any state.
    if (size - trailerBytes < leadingZeroBytes)
        return {};

    const auto room = size - trailerBytes - leadingZeroBytes;
    const auto privateBytes = static_cast<std::uint64_t> (juce::ByteOrder::littleEndianInt64 (bytes + size - trailerBytes));

    if (privateBytes > room)
        return {};

    const auto pluginBytes = room - static_cast<std::size_t> (privateBytes);
    const auto privateStart = pluginBytes + leadingZeroBytes;

    return { static_cast<int> (pluginBytes), bypassIn (bytes + privateStart, static_cast<std::size_t> (privateBytes)) };
}
} // namespace HostState
