// The expat-based reader: the parser's settings and refusals, the element
// builder driven by expat's callbacks, then the entry point.

#include "OutsideXml.h"

#include <expat.h>

#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace OutsideXml
{
namespace
{
    /** Builds the element tree from expat's callbacks. Each open element keeps
    its children in a list until it closes, then takes them in order at its
    front, which costs the same for every child however many there are. */
    class TreeBuilder
    {
    public:
        TreeBuilder (XML_Parser p, const Limits& l)
            : parser (p)
            , limits (l)
        {
        }

        // Expat may still report an event or two after it is told to stop: once
        // refused, every event is ignored.
        void startElement (const XML_Char* name, const XML_Char** attributes)
        {
            if (refused)
                return;

            flushText();

            if (static_cast<int> (open.size()) >= limits.maxDepth || ! isUsableName (name))
                return refuse();

            auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
            int numAttributes = 0;

            for (auto* attribute = attributes; *attribute != nullptr; attribute += 2)
            {
                if (++numAttributes > limits.maxAttributesPerElement || ! isUsableName (attribute[0]))
                    return refuse();

                element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attribute[0])), juce::String::fromUTF8 (attribute[1]));
            }

            open.push_back ({ std::move (element), {} });
        }

        void endElement()
        {
            if (refused)
                return;

            flushText();

            auto closing = std::move (open.back());
            open.pop_back();

            for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
                closing.element->prependChildElement (child->release());

            if (open.empty())
                root = std::move (closing.element);
            else
                open.back().children.push_back (std::move (closing.element));
        }

        void characters (const XML_Char* text, int length)
        {
            pendingText.append (text, static_cast<std::size_t> (length));
        }

        void refuse()
        {
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }

        std::unique_ptr<juce::XmlElement> takeRoot() { return refused ? nullptr : std::move (root); }

    private:
        struct OpenElement
        {
            std::unique_ptr<juce::XmlElement> element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        static bool isUsableName (const XML_Char* name)
        {
            return juce::XmlElement::isValidXmlName (juce::String::fromUTF8 (name));
        }

        void flushText()
        {
            if (pendingText.empty())
                return;

            const auto text = juce::String::fromUTF8 (pendingText.data(), static_cast<int> (pendingText.size()));
            pendingText.clear();

            if (! open.empty() && text.containsNonWhitespaceChars())
                open.back().children.emplace_back (juce::XmlElement::createTextElement (text));
        }

        XML_Parser parser;
        const Limits& limits;
        std::vector<OpenElement> open;
        std::string pendingText;
        std::unique_ptr<juce::XmlElement> root;
        bool refused = false;
    };

    TreeBuilder& builderOf (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    void onStartElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        builderOf (userData).startElement (name, attributes);
    }

    void onEndElement (void* userData, const XML_Char*) { builderOf (userData).endElement(); }

    void onCharacters (void* userData, const XML_Char* text, int length)
    {
        builderOf (userData).characters (text, length);
    }

    void onRefusedConstruct (void* userData) { builderOf (userData).refuse(); }

    void onDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        onRefusedConstruct (userData);
    }

    void onProcessingInstruction (void* userData, const XML_Char*, const XML_Char*) { onRefusedConstruct (userData); }

    void onXmlDeclaration (void* userData, const XML_Char*, const XML_Char* encoding, int)
    {
        // The bytes are read as UTF-8 whatever the declaration says; one that
        // names another encoding does not describe them.
        if (encoding != nullptr && juce::String (encoding).compareIgnoreCase ("UTF-8") != 0)
            onRefusedConstruct (userData);
    }

    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
    };

    using ScopedParser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

    void setHandlers (XML_Parser parser, TreeBuilder& builder)
    {
        XML_SetUserData (parser, &builder);
        XML_SetElementHandler (parser, onStartElement, onEndElement);
        XML_SetCharacterDataHandler (parser, onCharacters);
        XML_SetXmlDeclHandler (parser, onXmlDeclaration);
        XML_SetStartDoctypeDeclHandler (parser, onDoctype);
        XML_SetProcessingInstructionHandler (parser, onProcessingInstruction);
        XML_SetStartCdataSectionHandler (parser, onRefusedConstruct);
        // Without a DOCTYPE no entity can be declared, so any reference other
        // than the five predefined ones is a well-formedness error.
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* data, std::size_t numBytes, const Limits& limits)
{
    if (data == nullptr || numBytes == 0 || numBytes > limits.maxBytes
        || numBytes > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return nullptr;

    // Expat would follow a UTF-16 byte-order mark whatever encoding it is
    // told; the bytes are UTF-8 or nothing.
    const auto* bytes = static_cast<const unsigned char*> (data);

    if (numBytes >= 2 && ((bytes[0] == 0xfe && bytes[1] == 0xff) || (bytes[0] == 0xff && bytes[1] == 0xfe)))
        return nullptr;

    const ScopedParser parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return nullptr;

    TreeBuilder builder (parser.get(), limits);
    setHandlers (parser.get(), builder);

    const auto status = XML_Parse (parser.get(), static_cast<const char*> (data), static_cast<int> (numBytes), XML_TRUE);
    return status == XML_STATUS_OK ? builder.takeRoot() : nullptr;
}
} // namespace OutsideXml
