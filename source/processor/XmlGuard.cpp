// The XML guard: a strict UTF-8 check, then one pass over the markup that
// accepts only the shapes the plug-in writes itself, then the framework's
// parser on text that is known to be safe for it.

#include "XmlGuard.h"

#include <string_view>
#include <vector>

namespace
{
//==============================================================================
constexpr bool isContinuationByte (unsigned char byte) { return (byte & 0xc0) == 0x80; }

// XML allows tab, line feed and carriage return among the control characters.
constexpr bool isAllowedControlByte (unsigned char byte) { return byte == '\t' || byte == '\n' || byte == '\r'; }

/** Length of the well-formed UTF-8 sequence at [text, end), or 0 when it is
    not one: truncated, overlong, a surrogate, above U+10FFFF, or a control
    character that XML forbids. Never reads at or past end. */
std::size_t sequenceLength (const unsigned char* text, const unsigned char* end)
{
    const auto lead = *text;

    if (lead < 0x80)
        return (lead >= 0x20 || isAllowedControlByte (lead)) ? 1 : 0;

    const auto available = static_cast<std::size_t> (end - text);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80; // no overlong forms
        high = lead == 0xed ? 0x9f : 0xbf; // no surrogates
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80; // no overlong forms
        high = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
    }
    else
        return 0;

    if (available < length || text[1] < low || text[1] > high)
        return 0;

    for (std::size_t i = 2; i < length; ++i)
        if (! isContinuationByte (text[i]))
            return 0;

    return length;
}

bool isValidUtf8Text (const char* text, std::size_t numBytes)
{
    auto* byte = reinterpret_cast<const unsigned char*> (text);
    const auto* end = byte + numBytes;

    while (byte < end)
    {
        const auto length = sequenceLength (byte, end);

        if (length == 0)
            return false;

        byte += length;
    }

    return true;
}

//==============================================================================
constexpr bool isXmlWhitespace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool isAsciiLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigit (char c) { return c >= '0' && c <= '9'; }
constexpr bool isNameStart (char c) { return isAsciiLetter (c) || c == '_' || c == ':'; }
constexpr bool isNameChar (char c) { return isNameStart (c) || isDigit (c) || c == '-' || c == '.'; }

constexpr bool isAllowedCodePoint (std::uint32_t c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

int hexDigitValue (char c)
{
    if (isDigit (c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** One forward pass over text already known to be valid UTF-8. */
class MarkupScanner
{
public:
    MarkupScanner (const char* text, std::size_t numBytes, const XmlGuard::Limits& l)
        : position (text)
        , end (text + numBytes)
        , limits (l)
    {
    }

    bool scanDocument()
    {
        skipWhitespace();

        if (! skipDeclaration())
            return false;

        skipWhitespace();

        if (! (peek ('<') && position + 1 < end && isNameStart (position[1])))
            return false;

        if (! scanElementTree())
            return false;

        skipWhitespace();
        return position == end;
    }

private:
    bool peek (char c) const { return position < end && *position == c; }

    bool consume (std::string_view expected)
    {
        if (static_cast<std::size_t> (end - position) < expected.size()
            || std::string_view (position, expected.size()) != expected)
            return false;

        position += expected.size();
        return true;
    }

    bool skipWhitespace()
    {
        const auto* start = position;

        while (position < end && isXmlWhitespace (*position))
            ++position;

        return position != start;
    }

    // <?xml ... ?> at the very start; its content is plain ASCII without markup.
    bool skipDeclaration()
    {
        if (! consume ("<?xml"))
            return true;

        if (! (peek ('?') || (position < end && isXmlWhitespace (*position))))
            return false;

        for (; position + 1 < end; ++position)
        {
            if (position[0] == '?' && position[1] == '>')
            {
                position += 2;
                return true;
            }

            if (*position == '<' || *position == '>' || static_cast<unsigned char> (*position) >= 0x80)
                return false;
        }

        return false;
    }

    std::string_view scanName()
    {
        const auto* start = position;

        if (position < end && isNameStart (*position))
            while (position < end && isNameChar (*position))
                ++position;

        return { start, static_cast<std::size_t> (position - start) };
    }

    // The predefined entities and numeric references; the '&' is consumed.
    bool scanReference()
    {
        for (auto name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (consume (name))
                return true;

        if (! consume ("#"))
            return false;

        const auto isHex = consume ("x");
        const auto base = isHex ? 16u : 10u;
        const auto maxDigits = isHex ? 6 : 7;
        std::uint32_t value = 0;
        int numDigits = 0;

        for (; position < end && *position != ';'; ++position)
        {
            const auto digit = hexDigitValue (*position);

            if (digit < 0 || static_cast<unsigned> (digit) >= base || ++numDigits > maxDigits)
                return false;

            value = value * base + static_cast<std::uint32_t> (digit);
        }

        return numDigits > 0 && consume (";") && isAllowedCodePoint (value);
    }

    // Characters up to (not including) the terminator; no '<' and only valid
    // references.
    bool scanCharacterData (char terminator)
    {
        while (position < end && *position != terminator)
        {
            const auto c = *position++;

            if (c == '<' || (c == '&' && ! scanReference()))
                return false;
        }

        return true;
    }

    bool scanAttributes()
    {
        std::vector<std::string_view> names;

        for (;;)
        {
            const auto hadWhitespace = skipWhitespace();

            if (peek ('>') || peek ('/'))
                return true;

            const auto name = scanName();

            if (! hadWhitespace || name.empty() || static_cast<int> (names.size()) >= limits.maxAttributesPerElement)
                return false;

            for (const auto& existing : names)
                if (existing == name)
                    return false;

            names.push_back (name);
            skipWhitespace();

            if (! consume ("="))
                return false;

            skipWhitespace();

            if (! (peek ('"') || peek ('\'')))
                return false;

            const auto quote = *position++;

            if (! scanCharacterData (quote) || ! consume (std::string_view (&quote, 1)))
                return false;
        }
    }

    bool scanElementTree()
    {
        std::vector<std::string_view> openElements;

        do
        {
            if (! peek ('<'))
            {
                if (! scanCharacterData ('<'))
                    return false;
                continue;
            }

            ++position;

            if (consume ("/"))
            {
                if (openElements.empty() || scanName() != openElements.back())
                    return false;

                openElements.pop_back();
                skipWhitespace();

                if (! consume (">"))
                    return false;
                continue;
            }

            const auto name = scanName();

            if (name.empty() || ! scanAttributes())
                return false;

            if (consume ("/>"))
                continue;

            if (! consume (">") || static_cast<int> (openElements.size()) >= limits.maxDepth)
                return false;

            openElements.push_back (name);
        } while (! openElements.empty() && position < end);

        return openElements.empty();
    }

    const char* position;
    const char* const end;
    const XmlGuard::Limits& limits;
};
} // namespace

//==============================================================================
bool XmlGuard::isAcceptable (const char* text, std::size_t numBytes, const Limits& limits)
{
    if (text == nullptr || numBytes == 0 || numBytes > limits.maxBytes)
        return false;

    return isValidUtf8Text (text, numBytes) && MarkupScanner (text, numBytes, limits).scanDocument();
}

std::unique_ptr<juce::XmlElement> XmlGuard::parse (const char* text, std::size_t numBytes, const Limits& limits)
{
    if (! isAcceptable (text, numBytes, limits))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (numBytes)));
}
