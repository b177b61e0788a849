#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** Screens XML text that comes from outside the plug-in (a host session, the
    per-user settings file) before the framework's parser sees it.

    The framework's parser trusts its input: it can loop forever on some
    processing instructions, read past the end of a truncated UTF-8 sequence
    and recurse once per nesting level. The guard lets through only the small
    subset of XML that the plug-in itself writes: an optional leading XML
    declaration, then one element tree made of elements, attributes, text and
    the predefined or numeric character references. Everything else is
    refused: comments, processing instructions, DOCTYPE and CDATA sections,
    other entities, duplicate attributes, mismatched tags, control characters
    and invalid UTF-8. The check runs in one pass, in time linear in the size.
*/
namespace XmlGuard
{
struct Limits
{
    std::size_t maxBytes = 0;
    int maxDepth = 16;
    int maxAttributesPerElement = 32;
};

/** True when exactly these bytes (no terminator needed or read) form a
    document of the accepted shape within the limits. */
bool isAcceptable (const char* text, std::size_t numBytes, const Limits& limits);

/** The parsed document element when the bytes pass isAcceptable, else null. */
std::unique_ptr<juce::XmlElement> parse (const char* text, std::size_t numBytes, const Limits& limits);
} // namespace XmlGuard
