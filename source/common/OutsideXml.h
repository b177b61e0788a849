#pragma once

// The one reader for XML that comes from outside the plug-in: the state a
// host hands back from a session, and the per-user settings file.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/** Reads XML from outside with expat and builds the framework's element tree
    from expat's events, so the framework's own text parser, which trusts its
    input, never sees it.

    Accepted: a well-formed UTF-8 document (a byte-order mark and an XML
    declaration may come first, and the declaration may name only UTF-8)
    made of elements, attributes, text, character and predefined entity
    references, and comments, which are dropped. Refused: anything expat
    finds malformed (invalid UTF-8, U+FFFE and U+FFFF among them), a DOCTYPE
    and so every entity declaration, processing instructions, CDATA sections,
    names the framework's element tree cannot hold, and documents beyond the
    limits. Time and memory are linear in the input's size. */
namespace OutsideXml
{
struct Limits
{
    std::size_t maxBytes = 0;
    /** Elements open at once, the document element being 1; an empty
        element such as <a/> counts like any other. */
    int maxDepth = 16;
    int maxAttributesPerElement = 32;
};

/** The document element of exactly these bytes (no terminator needed or
    read), or null when they are refused. Text that is only white space is
    dropped, as the framework's parser drops it. */
std::unique_ptr<juce::XmlElement> parse (const void* data, std::size_t numBytes, const Limits& limits);
} // namespace OutsideXml
