#pragma once

// What the fuzzers hold the plug-in's reader to, found with expat alone: is
// a document one the plug-in should read, and what does it say? Written
// apart from the reader under test, so that the reader cannot vouch for
// itself.

#include <juce_core/juce_core.h>

#include <expat.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct ExpatVerdict
{
    bool readable = false;
    std::string rootName;
    std::map<std::string, std::string> rootAttributes;
    /** name -> val of the root's VALUE children, the last one winning. */
    std::map<std::string, std::string> values;
    /** Names of VALUE children holding text or elements, whose value the
        framework takes from the first of them instead of "val". */
    std::set<std::string> valuesFromContent;
    /** Whether an element holds both text (not only white space, which the
        framework drops) and elements. */
    bool mixedContent = false;
    /** The root's child elements in order: name and attributes. */
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> children;
};

/** The framework's rule for an element's name (XmlElement::hasTagName, and
    so getChildWithTagNameIterator): the same, ignoring case. A namespace
    prefix makes another name. */
inline bool namedAs (const std::string& name, const char* wanted)
{
    return juce::String::fromUTF8 (name.c_str(), static_cast<int> (name.size())).equalsIgnoreCase (wanted);
}

struct OracleLimits
{
    std::size_t maxBytes;
    int maxDepth, maxAttributes;
};

/** Parses with expat's defaults and counts what the plug-in refuses: a
    DOCTYPE, processing instructions, CDATA, a declaration naming another
    encoding than UTF-8, a UTF-16 byte-order mark, names the framework's
    elements cannot hold, and anything beyond the limits. */
inline ExpatVerdict judgeWithExpat (const char* data, std::size_t size, const OracleLimits& limits)
{
    struct Scan
    {
        ExpatVerdict verdict;
        OracleLimits limits;
        int depth = 0;
        bool refused = false;
        /** Per open element: holds text, holds elements. */
        std::vector<std::pair<bool, bool>> content;
        std::string pendingText;
        /** The name of the VALUE element open at depth 2, if it has one. */
        std::string openValueName;

        /** Text between two tags counts once the next tag comes. */
        void flushText()
        {
            if (! content.empty() && juce::String::fromUTF8 (pendingText.data(), static_cast<int> (pendingText.size())).containsNonWhitespaceChars())
                content.back().first = true;

            pendingText.clear();
        }
    } scan { {}, limits };

    if (size == 0 || size > limits.maxBytes)
        return {};

    if (size >= 2 && (static_cast<unsigned char> (data[0]) == 0xfe || static_cast<unsigned char> (data[0]) == 0xff)
        && (static_cast<unsigned char> (data[1]) == 0xfe || static_cast<unsigned char> (data[1]) == 0xff))
        return {};

    const auto parser = XML_ParserCreate ("UTF-8");
    XML_SetUserData (parser, &scan);
    XML_SetElementHandler (
        parser,
        [] (void* user, const XML_Char* name, const XML_Char** attributes) {
            auto& s = *static_cast<Scan*> (user);
            int count = 0;
            const auto isRoot = ++s.depth == 1;
            s.flushText();

            if (! s.content.empty())
                s.content.back().second = true;

            s.content.emplace_back (false, false);
            std::map<std::string, std::string> found;

            for (auto* a = attributes; *a != nullptr; a += 2, ++count)
            {
                s.refused |= ! juce::XmlElement::isValidXmlName (juce::String::fromUTF8 (a[0]));
                found[a[0]] = a[1];
            }

            s.refused |= s.depth > s.limits.maxDepth || count > s.limits.maxAttributes
                         || ! juce::XmlElement::isValidXmlName (juce::String::fromUTF8 (name));

            if (isRoot)
            {
                s.verdict.rootName = name;
                s.verdict.rootAttributes = found;
            }
            else if (s.depth == 2)
            {
                s.verdict.children.emplace_back (name, found);
            }

            // A named VALUE's value is its "val" (empty without one), unless
            // it holds something (text or an element), whose first piece the
            // framework takes instead.
            if (s.depth == 2)
            {
                s.openValueName = namedAs (name, "VALUE") ? found["name"] : std::string();

                if (! s.openValueName.empty())
                    s.verdict.values[s.openValueName] = found["val"];
            }
        },
        [] (void* user, const XML_Char*) {
            auto& s = *static_cast<Scan*> (user);
            --s.depth;
            s.flushText();
            s.verdict.mixedContent |= s.content.back().first && s.content.back().second;

            if (s.depth == 1 && ! s.openValueName.empty() && (s.content.back().first || s.content.back().second))
                s.verdict.valuesFromContent.insert (s.openValueName);

            s.content.pop_back();
        });
    XML_SetCharacterDataHandler (parser, [] (void* user, const XML_Char* text, int length) {
        static_cast<Scan*> (user)->pendingText.append (text, static_cast<std::size_t> (length));
    });
    XML_SetXmlDeclHandler (parser, [] (void* user, const XML_Char*, const XML_Char* encoding, int) {
        if (encoding != nullptr && juce::String (encoding).compareIgnoreCase ("UTF-8") != 0)
            static_cast<Scan*> (user)->refused = true;
    });
    XML_SetStartDoctypeDeclHandler (parser, [] (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<Scan*> (user)->refused = true;
    });
    XML_SetProcessingInstructionHandler (parser, [] (void* user, const XML_Char*, const XML_Char*) {
        static_cast<Scan*> (user)->refused = true;
    });
    XML_SetStartCdataSectionHandler (parser, [] (void* user) { static_cast<Scan*> (user)->refused = true; });

    const auto ok = XML_Parse (parser, data, static_cast<int> (size), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree (parser);

    scan.verdict.readable = ok && ! scan.refused;
    return scan.verdict;
}
