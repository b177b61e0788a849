#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/** Bytes in the framework's XML-in-binary state wrapper, as a host hands
    them back: the magic number, the text's length (or another stored
    length), the text and a zero byte. */
inline juce::MemoryBlock wrapStateText (const std::string& text, std::optional<int> storedLength = std::nullopt)
{
    constexpr int stateMagicNumber = 0x21324356;
    juce::MemoryOutputStream out;
    out.writeInt (stateMagicNumber);
    out.writeInt (storedLength.value_or (static_cast<int> (text.size())));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
