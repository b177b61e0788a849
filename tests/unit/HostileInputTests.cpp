// Damaged and crafted input from outside: state blobs as a host hands them
// back from a session file, and the per-user settings file. The reader for
// XML from outside is tested on its own first, then through the processor's
// restore and the editor's settings file.

#include "common/NumberText.h"
#include "common/OutsideXml.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/DisplayRoom.h"
#include "support/ProcessorDriver.h"
#include "support/SettingsFileFixture.h"
#include "support/StateBlob.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace
{
const OutsideXml::Limits testLimits { 4096, 4, 4 };

/** Parses a copy of the text in a heap block of exactly its size, so that
    reading one byte too far shows up under AddressSanitizer. */
std::unique_ptr<juce::XmlElement> parseExactCopy (const std::string& text, const OutsideXml::Limits& limits = testLimits)
{
    const auto copy = std::make_unique<char[]> (text.size());
    std::memcpy (copy.get(), text.data(), text.size());
    return OutsideXml::parse (copy.get(), text.size(), limits);
}

bool accepts (const std::string& text) { return parseExactCopy (text) != nullptr; }

std::string nested (int depth, const char* leaf = "")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += leaf;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

const std::string savedState =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMETERS editorWidth=\"1200\" editorHeight=\"900\">"
    "<PARAM id=\"manualBpm\" value=\"140.0\"/><PARAM id=\"useHost\" value=\"0.0\"/></PARAMETERS>";

const std::string savedSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                                  "  <VALUE name=\"editorWidth\" val=\"1200\"/>\r\n"
                                  "  <VALUE name=\"editorHeight\" val=\"900\"/>\r\n</PROPERTIES>\r\n";

const std::string byteOrderMark = "\xef\xbb\xbf";
} // namespace

TEST (OutsideXml, AcceptsWhatThePlugInWritesAndPlainXml)
{
    const std::string cases[] {
        savedState,
        savedSettings,
        "<a/>",
        "  <a b='1' c = \"2\">text &amp; &lt;&gt;&quot;&apos; &#65;&#x1F600;</a>  ",
        "<a>caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5</a>",
        "<?xml version=\"1.0\"?>\r\n<a>\r\n\t<b/>\r\n</a>",
        "<?xml version='1.0' encoding='utf-8' standalone='yes'?><a/>",
        byteOrderMark + savedSettings,
        "<!-- mine --><a><!-- inside --><b/></a><!-- after -->",
        "<a>&#00000065;&#x0000041;</a>",
        nested (3, "<b/>"), // four levels, the last one empty
    };

    for (const auto& text : cases)
        EXPECT_TRUE (accepts (text)) << text;
}

TEST (OutsideXml, RefusesEverythingElse)
{
    const std::string cases[] {
        "",
        "<",
        "\xff",
        "   ",
        "text",
        "<PARAMETERS><?x?>a</PARAMETERS>", // the framework's parser never returns on this one
        "<!DOCTYPE a [<!ENTITY e \"<a/>\">]><a>&e;</a>",
        "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>",
        "<!DOCTYPE a [<!ENTITY a0 \"x\"><!ENTITY a1 \"&a0;&a0;\">]><a>&a1;</a>",
        "<a><![CDATA[x]]></a>",
        "<a>]]></a>",
        "<a>&unknown;</a>",
        "<a>&amp</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#x110000;</a>",
        "<a>&#;</a>",
        "<a b=\"1\" b=\"2\"/>",
        "<a b=\"1\"c=\"2\"/>",
        "<a b=1/>",
        "<a b=\"<\"/>",
        "<a b=\"1/>",
        "<a b=\"\" c=\"\" d=\"\" e=\"\" f=\"\"/>", // more attributes than the limit
        "<a></b>",
        "<a>",
        "<a></a><b/>",
        "<a/>trailing",
        "< a/>",
        "<1a/>",
        "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>",
        " <?xml version=\"1.0\"?><a/>",
        "<?xml?><a/>",
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
        "<?xml version=\"1.0\" standalone=\"maybe\"?><a/>",
        "<?xml version=\"1.0\"",
        "<?xmlfoo?><a/>",
        std::string ("<a>\0</a>", 8),
        "<a>\x01</a>",
        "<a>\xef\xbf\xbe</a>", // U+FFFE
        "<a>\xef\xbf\xbf</a>", // U+FFFF
        "<a>\xc3</a>", // truncated sequence
        "<a>\xc0\xaf</a>", // overlong
        "\xe0\x80\xbc"
        "a/>", // an overlong '<'
        "<a>\xe0\x80\xbc/a>",
        "<a>\xed\xa0\x80</a>", // surrogate
        "<a>\xf4\x90\x80\x80</a>", // above U+10FFFF
        "<a>\xff</a>",
        std::string ("\xff\xfe<\0a\0/\0>\0", 10), // UTF-16
        "<a>\xc3", // truncated at the very end of the input
        nested (4, "<b/>"), // five levels, the empty one beyond the limit
        nested (5),
        "<a>" + std::string (5000, 'x') + "</a>", // larger than the limit
    };

    for (const auto& text : cases)
        EXPECT_FALSE (accepts (text)) << text;
}

TEST (OutsideXml, RefusesEveryTruncationOfAGoodDocument)
{
    const OutsideXml::Limits limits { 4096, 16, 32 };

    for (size_t length = 0; length < savedState.size(); ++length)
        EXPECT_EQ (parseExactCopy (savedState.substr (0, length), limits), nullptr) << length;

    EXPECT_NE (parseExactCopy (savedState, limits), nullptr);
}

TEST (OutsideXml, BuildsTheTreeTheFrameworkBuildsFromWhatItWrites)
{
    // What the framework writes, read back by its own parser (trusted here:
    // the text is ours) and by the outside reader, gives the same tree.
    juce::MemoryBlock state;
    ZentharCalculatorAudioProcessor processor;
    processor.storeEditorSize (1234, 765);
    processor.getStateInformation (state);

    juce::XmlElement escaped ("PROPERTIES");
    auto* value = escaped.createNewChildElement ("VALUE");
    value->setAttribute ("name", "every character that needs escaping");
    value->setAttribute ("val", juce::String::fromUTF8 ("<>&'\"\t\r\n caf\xc3\xa9 \xf0\x9f\x8e\xb5 ]]> &amp;"));
    escaped.createNewChildElement ("TEXT")->addTextElement ("a < b && c > d");

    const std::string documents[] {
        std::string (static_cast<const char*> (state.getData()) + 8, state.getSize() - 9),
        // the same state as JUCE 8 writes it
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PARAMETERS editorWidth=\"1234\" editorHeight=\"765\">"
        "<PARAM id=\"manualBpm\" value=\"120.0\"/><PARAM id=\"useHost\" value=\"1.0\"/></PARAMETERS>",
        savedSettings,
        escaped.toString().toStdString(),
        escaped.toString (juce::XmlElement::TextFormat().singleLine()).toStdString(),
    };

    for (const auto& text : documents)
    {
        const auto ours = parseExactCopy (text, { 65536, 16, 32 });
        const auto framework = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
        ASSERT_NE (ours, nullptr) << text;
        ASSERT_NE (framework, nullptr) << text;
        EXPECT_TRUE (ours->isEquivalentTo (framework.get(), false)) << text << "\nread as\n"
                                                                    << ours->toString();
    }
}

//==============================================================================
namespace
{
juce::MemoryBlock fromBase64 (const char* text)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (out, text));
    return out.getMemoryBlock();
}

std::string parametersWith (const std::string& children)
{
    return "<PARAMETERS editorWidth=\"1300\" editorHeight=\"950\">" + children + "</PARAMETERS>";
}

/** A processor moved away from every default, with a stored editor size. */
class HostileState : public testing::Test
{
protected:
    HostileState()
    {
        setReal ("useHost", 0.0f);
        setReal ("manualBpm", 140.0f);
        processor.storeEditorSize (1200, 900);
    }

    void setReal (const char* id, float value) { setParameter (processor, id, value); }

    float real (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    void restore (const juce::MemoryBlock& blob)
    {
        // An exact-size heap copy, as a host would hand it over.
        juce::HeapBlock<char> copy (blob.getSize());
        std::memcpy (copy.get(), blob.getData(), blob.getSize());
        processor.setStateInformation (copy.get(), static_cast<int> (blob.getSize()));
    }

    juce::Point<int> storedSize() const { return processor.getStoredEditorSize ({ -1, -1 }); }

    juce::MemoryBlock savedState()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    /** What the processor saves now its reader takes, and a fresh instance
        restores to the same values and editor size. */
    void expectSavedStateRestoresTheSame()
    {
        const auto saved = savedState();
        EXPECT_NE (ZentharCalculatorAudioProcessor::readStateDocument (saved.getData(), static_cast<int> (saved.getSize())), nullptr)
            << "saved beyond the reader's limits: " << saved.getSize() << " bytes";

        ZentharCalculatorAudioProcessor fresh;
        fresh.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_FLOAT_EQ (fresh.parameters.getRawParameterValue ("useHost")->load(), real ("useHost"));
        EXPECT_FLOAT_EQ (fresh.parameters.getRawParameterValue ("manualBpm")->load(), real ("manualBpm"));
        EXPECT_EQ (fresh.getStoredEditorSize ({ -1, -1 }), storedSize());
    }

    ZentharCalculatorAudioProcessor processor;
};

/** An attribute of the first element with the given name (the root or one
    of its children) in a saved state, read by the framework's parser: the
    text is the plug-in's own. */
juce::String savedAttribute (const juce::MemoryBlock& saved, const char* element, const char* attribute)
{
    const auto root = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));

    if (root == nullptr)
        return "(no document)";

    const auto* holder = root->hasTagName (element) ? root.get() : root->getChildByName (element);
    return holder != nullptr ? holder->getStringAttribute (attribute, "(none)") : "(no element)";
}
} // namespace

TEST_F (HostileState, ABlobThatIsNotAWellFormedStateChangesNothing)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };

    auto lengthCutsACharacter = fromBase64 ("VkMyIQ8AAAA8UEFSQU1FVEVSUz5hYsqvPC9QQVJBTUVURVJTPgA=");
    const Case cases[] {
        { "processing instruction then text", fromBase64 ("VkMyIR8AAAA8UEFSQU1FVEVSUz48P3g/PmE8L1BBUkFNRVRFUlM+AA==") },
        { "stored length cuts a UTF-8 sequence", lengthCutsACharacter },
        { "duplicate attribute", wrapStateText (parametersWith ("<PARAM id=\"manualBpm\" value=\"60\" value=\"70\"/>")) },
        { "invalid UTF-8", wrapStateText (parametersWith ("<PARAM id=\"manualBpm\" value=\"60\"/>\xff")) },
        { "overlong '<'", wrapStateText (parametersWith ("\xe0\x80\xbcPARAM id=\"manualBpm\" value=\"60\"/>")) },
        { "U+FFFE", wrapStateText (parametersWith ("<PARAM id=\"manualBpm\" value=\"60\"/>\xef\xbf\xbe")) },
        { "17 levels deep, the last one empty", wrapStateText ("<PARAMETERS>" + nested (15, "<a/>") + "</PARAMETERS>") },
        { "entity expansion", wrapStateText ("<!DOCTYPE PARAMETERS [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>" + parametersWith ("&b;")) },
        { "DOCTYPE with an entity",
          wrapStateText ("<!DOCTYPE PARAMETERS [<!ENTITY p \"<PARAM id='manualBpm' value='60'/>\">]>" + parametersWith ("&p;")) },
        { "CDATA", wrapStateText (parametersWith ("<![CDATA[<PARAM id=\"manualBpm\" value=\"60\"/>]]>")) },
        { "100,000 levels deep", wrapStateText ("<PARAMETERS>" + nested (100000) + "</PARAMETERS>") },
        { "16 MiB", wrapStateText (parametersWith ("<PARAM id=\"manualBpm\" value=\"60\"/>" + std::string (16 << 20, ' '))) },
        { "random bytes", [] {
             juce::Random random (42);
             std::string bytes (4096, '\0');
             for (auto& byte : bytes)
                 byte = static_cast<char> (random.nextInt (256));
             return wrapStateText (bytes);
         }() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restore (c.blob);
        EXPECT_FLOAT_EQ (real ("useHost"), 0.0f);
        EXPECT_FLOAT_EQ (real ("manualBpm"), 140.0f);
        EXPECT_EQ (storedSize(), juce::Point<int> (1200, 900));
    }
}

TEST_F (HostileState, OnlyParamChildrenWithFiniteValuesSetParameters)
{
    struct Case
    {
        const char* children;
        float useHost, manualBpm;
    };

    const Case cases[] {
        { "<PARAM id=\"manualBpm\" value=\"nan\"/><PARAM id=\"useHost\" value=\"nan\"/>", 1.0f, 120.0f },
        { "<PARAM id=\"manualBpm\" value=\"inf\"/><PARAM id=\"useHost\" value=\"-inf\"/>", 1.0f, 120.0f },
        { "<PARAM id=\"manualBpm\" value=\"1e300\"/><PARAM id=\"useHost\" value=\"-1e300\"/>", 0.0f, 300.0f },
        { "<PARAM id=\"manualBpm\" value=\"97.31e3004999847412109\"/>", 0.0f, 120.0f },
        { "<PARAM id=\"manualBpm\" value=\"99999999999999999999999999\"/>", 0.0f, 300.0f },
        { "<PARAM id=\"manualBpm\" value=\"not a number\"/><PARAM id=\"useHost\" value=\"1 or so\"/>", 1.0f, 120.0f },
        { "<FOO id=\"manualBpm\" value=\"250\"/>", 0.0f, 140.0f },
        { "<FOO id=\"manualBpm\" value=\"250\"/><PARAM id=\"manualBpm\" value=\"90\"/>", 0.0f, 90.0f },
        { "<PARAM id=\"manualBpm\" value=\"+0.0\"/><PARAM id=\"useHost\" value=\"+1\"/>", 1.0f, 20.0f },
        { "<!-- a comment --><PARAM id=\"manualBpm\" value=\"60\"/>", 0.0f, 60.0f },
        { "<PARAM id=\"manualBpm\" value=\"&#x39;&#00000048;\"/>", 0.0f, 90.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.children);
        setReal ("useHost", 0.0f);
        setReal ("manualBpm", 140.0f);

        restore (wrapStateText (parametersWith (c.children)));
        EXPECT_FLOAT_EQ (real ("useHost"), c.useHost);
        EXPECT_FLOAT_EQ (real ("manualBpm"), c.manualBpm);
        EXPECT_EQ (storedSize(), juce::Point<int> (1300, 950)) << "a good document is restored whole";

        // What is restored is what the next save writes and restores again.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        ZentharCalculatorAudioProcessor second;
        second.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_FLOAT_EQ (second.parameters.getRawParameterValue ("useHost")->load(), c.useHost);
        EXPECT_FLOAT_EQ (second.parameters.getRawParameterValue ("manualBpm")->load(), c.manualBpm);
    }
}

TEST_F (HostileState, Base64NamedAttributesAreKeptAsTheTextTheyAre)
{
    // The framework's value tree decodes an attribute named "base64:..." into
    // binary data of the size named before the dot, unchecked, and writes it
    // back as base64 of that size.
    struct Case
    {
        const char* what;
        std::string document;
        const char* element;
        const char* text;
    };

    const Case cases[] {
        { "a size that reads as negative", parametersWith ("<PARAM id=\"manualBpm\" value=\"90\" base64:junk=\"-5.A\"/>"), "PARAM", "-5.A" },
        { "2 GB", parametersWith ("<PARAM id=\"manualBpm\" value=\"90\" base64:junk=\"2000000000.A\"/>"), "PARAM", "2000000000.A" },
        { "rendered larger than the reader takes",
          "<PARAMETERS editorWidth=\"1300\" editorHeight=\"950\" base64:junk=\"100000.A\"><PARAM id=\"manualBpm\" value=\"90\"/></PARAMETERS>",
          "PARAMETERS",
          "100000.A" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setReal ("useHost", 0.0f);
        setReal ("manualBpm", 140.0f);

        EXPECT_NO_THROW (restore (wrapStateText (c.document)));
        EXPECT_FLOAT_EQ (real ("useHost"), 0.0f);
        EXPECT_FLOAT_EQ (real ("manualBpm"), 90.0f);
        EXPECT_EQ (storedSize(), juce::Point<int> (1300, 950));
        const auto kept = savedAttribute (savedState(), c.element, "base64:junk");
        EXPECT_TRUE (kept == c.text) << "saved as " << kept.substring (0, 40) << " (" << kept.length() << " characters)";
        expectSavedStateRestoresTheSame();
    }
}

TEST_F (HostileState, WhatItSavesAfterAnyRestoreItReadsBack)
{
    // A document the reader takes can grow on its way back out: the
    // framework's writer escapes characters, the value-tree state adds the
    // values a PARAM child lacks, the editor adds its size to the root.
    const auto maxStateBytes = 64 * 1024;
    const auto manyAttributes = [] (int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"\"";
        return text;
    };

    struct Case
    {
        const char* what;
        std::string document;
        bool editorStoresItsSize;
    };

    const Case cases[] {
        { "each '\"' written as &quot;, six bytes",
          parametersWith ("<PARAM id=\"manualBpm\" value=\"90\" junk='" + std::string (maxStateBytes / 6 + 1, '"') + "'/>"),
          false },
        { "a PARAM child at the attribute limit, given its value",
          parametersWith ("<PARAM id=\"manualBpm\"" + manyAttributes (31) + "/><PARAM id=\"useHost\" value=\"0\"/>"),
          false },
        { "a root at the attribute limit, given the editor's size",
          "<PARAMETERS" + manyAttributes (31) + "><PARAM id=\"manualBpm\" value=\"90\"/></PARAMETERS>",
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setReal ("useHost", 0.0f);
        setReal ("manualBpm", 140.0f);

        restore (wrapStateText (c.document));
        ASSERT_NE (real ("manualBpm"), 140.0f) << "restored";

        if (c.editorStoresItsSize)
            processor.storeEditorSize (1234, 765);

        expectSavedStateRestoresTheSame();
    }
}

//==============================================================================
namespace
{
using Editor = ZentharCalculatorAudioProcessorEditor;

juce::File keptCopyFile()
{
    return settingsFile().getSiblingFile (settingsFile().getFileName() + ".bad");
}

class HostileSettingsFile : public SettingsFileFixture
{
protected:
    static juce::Point<int> openAndCloseSize()
    {
        ZentharCalculatorAudioProcessor processor;
        Editor editor (processor);
        return { editor.getWidth(), editor.getHeight() };
    }

    /** Opens an editor, resizes it on screen and closes it: the first save. */
    static void resizeOnScreen (juce::Point<int> size)
    {
        ZentharCalculatorAudioProcessor processor;
        Editor editor (processor);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.setSize (size.x, size.y);
    }

    static juce::Point<int> sizeInFile()
    {
        // The framework's own reader on the file we wrote: it stays in its format.
        juce::PropertiesFile reread (Editor::settingsFileOptions());
        return { reread.getIntValue ("editorWidth"), reread.getIntValue ("editorHeight") };
    }

    static std::string contentOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes.isEmpty() ? std::string() : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }
};

std::string manyKeys (int count)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
    for (int i = 0; i < count; ++i)
        text += "  <VALUE name=\"key" + std::to_string (i) + "\" val=\"1\"/>\n";
    return text + "</PROPERTIES>\n";
}

std::string settingsWith (const std::string& extra)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + extra
           + "<VALUE name=\"editorWidth\" val=\"1200\"/><VALUE name=\"editorHeight\" val=\"900\"/></PROPERTIES>\n";
}
} // namespace

TEST_F (HostileSettingsFile, AnUnusableFileGivesTheDefaultsAndIsKeptByTheFirstSave)
{
    const std::pair<const char*, std::string> cases[] {
        { "processing instruction then text", "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1300\"/><?x?>a</PROPERTIES>" },
        { "100,000 levels deep", "<PROPERTIES>" + nested (100000) + "</PROPERTIES>" },
        { "invalid UTF-8", "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1300\xc3\"/></PROPERTIES>" },
        { "framework's binary format", std::string ("PROP\x02\0\0\0", 8) + std::string (64, 'x') },
        { "compressed binary format", std::string ("CPRP\x1f\x8b\x08\0", 8) + std::string (64, '\xff') },
        { "duplicate attribute", "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1300\" val=\"1400\"/></PROPERTIES>" },
        { "another document", "<PARAMETERS editorWidth=\"1300\" editorHeight=\"900\"/>" },
        { "empty", "" },
    };

    for (const auto& [what, content] : cases)
    {
        SCOPED_TRACE (what);
        writeSettingsFile (content);
        EXPECT_EQ (openAndCloseSize(), DisplayRoom::defaultSize());
        EXPECT_EQ (contentOf (settingsFile()), content) << "left alone until a good file is written";
        EXPECT_FALSE (keptCopyFile().exists());

        resizeOnScreen ({ 1234, 765 });
        EXPECT_EQ (sizeInFile(), juce::Point<int> (1234, 765));
        EXPECT_EQ (contentOf (keptCopyFile()), content) << "kept under another name";
    }
}

TEST_F (HostileSettingsFile, AFileTooLargeToReadGivesTheDefaultsAndIsLeftAlone)
{
    const std::pair<const char*, std::string> cases[] {
        { "larger than any settings file", manyKeys (40000) },
        { "50 MB", savedSettings + std::string (50'000'000, ' ') },
    };

    for (const auto& [what, content] : cases)
    {
        SCOPED_TRACE (what);
        writeSettingsFile (content);
        EXPECT_EQ (openAndCloseSize(), DisplayRoom::defaultSize());
        resizeOnScreen ({ 1234, 765 });

        EXPECT_TRUE (contentOf (settingsFile()) == content) << "not replaced";
        EXPECT_FALSE (keptCopyFile().exists()) << "nothing made beside it";
        EXPECT_EQ (openAndCloseSize(), DisplayRoom::defaultSize());
    }
}

TEST_F (HostileSettingsFile, AGoodFileIsReadAndNeverRewrittenWhenTheSizeStays)
{
    const std::pair<const char*, std::string> cases[] {
        { "as the framework writes it", savedSettings },
        { "byte-order mark", byteOrderMark + savedSettings },
        { "comments", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- mine -->\n" + settingsWith ("<!-- also mine -->").substr (39) },
        { "line feeds only", settingsWith ("\n") },
        { "extra keys", settingsWith ("<VALUE name=\"fromANewerVersion\" val=\"yes\"/>") },
        { "17 KiB", settingsWith ("<VALUE name=\"long\" val=\"" + std::string (17 * 1024, 'x') + "\"/>") },
    };

    for (const auto& [what, content] : cases)
    {
        SCOPED_TRACE (what);
        writeSettingsFile (content);
        ASSERT_TRUE (settingsFile().setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
        const auto written = settingsFile().getLastModificationTime();

        EXPECT_EQ (openAndCloseSize(), DisplayRoom::openingSize ({ 1200, 900 }));
        EXPECT_EQ (contentOf (settingsFile()), content);
        EXPECT_EQ (settingsFile().getLastModificationTime(), written);
        EXPECT_FALSE (keptCopyFile().exists());
    }
}

TEST_F (HostileSettingsFile, ExtraKeysOutliveASave)
{
    writeSettingsFile (settingsWith ("<VALUE name=\"fromANewerVersion\" val=\"a &lt;b&gt;\"/>"));
    resizeOnScreen ({ 1300, 950 });

    juce::PropertiesFile reread (Editor::settingsFileOptions());
    EXPECT_EQ (reread.getValue ("fromANewerVersion"), "a <b>");
    EXPECT_EQ (sizeInFile(), juce::Point<int> (1300, 950));
    EXPECT_FALSE (keptCopyFile().exists());
}

#if JUCE_LINUX || JUCE_MAC
TEST_F (HostileSettingsFile, WhatIsNotARegularFileNeverBlocksAndIsLeftAlone)
{
    const std::pair<const char*, std::function<void()>> cases[] {
        { "named pipe", [] { ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0); } },
        { "folder", [] { ASSERT_TRUE (settingsFile().createDirectory()); } },
    };

    for (const auto& [what, make] : cases)
    {
        SCOPED_TRACE (what);
        ScopedSettingsFileRemoval::remove();
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        make();

        EXPECT_EQ (openAndCloseSize(), DisplayRoom::defaultSize());
        resizeOnScreen ({ 1234, 765 });

        struct stat info
        {
        };
        ASSERT_EQ (::lstat (settingsFile().getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_FALSE (S_ISREG (info.st_mode)) << "left where it is";
        EXPECT_FALSE (keptCopyFile().exists()) << "nothing moved aside";
        EXPECT_EQ (openAndCloseSize(), DisplayRoom::defaultSize()) << "nothing remembered";
    }
}

TEST_F (HostileSettingsFile, ASymbolicLinkIsWrittenThroughToItsTarget)
{
    const auto target = settingsFile().getParentDirectory().getSiblingFile ("elsewhere").getChildFile ("mine.settings");
    ASSERT_TRUE (target.getParentDirectory().createDirectory());
    ASSERT_TRUE (target.replaceWithText (savedSettings));
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (target.createSymbolicLink (settingsFile(), true));

    EXPECT_EQ (openAndCloseSize(), DisplayRoom::openingSize ({ 1200, 900 }));
    resizeOnScreen ({ 1300, 950 });

    EXPECT_TRUE (settingsFile().isSymbolicLink());
    EXPECT_EQ (settingsFile().getLinkedTarget(), target);
    juce::PropertiesFile reread (target, Editor::settingsFileOptions());
    EXPECT_EQ (reread.getIntValue ("editorWidth"), 1300);
    target.getParentDirectory().deleteRecursively();
}

TEST_F (HostileSettingsFile, FilesNamedAsASavesTemporaryFilesAreNeverRemoved)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    const juce::Array<juce::File> usersFiles { settingsFile().getSiblingFile ("ZentharCalculator_temp5f3a9c1e.settings"),
                                               settingsFile().getSiblingFile ("ZentharCalculator_temp1.settings"),
                                               settingsFile().getSiblingFile ("Other_temp1234.settings") };

    for (const auto& file : usersFiles)
    {
        ASSERT_TRUE (file.replaceWithText (savedSettings.substr (0, 40)));
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
    }

    openAndCloseSize();
    resizeOnScreen ({ 1234, 765 });
    openAndCloseSize();

    for (const auto& file : usersFiles)
    {
        EXPECT_TRUE (file.existsAsFile()) << file.getFileName();
        file.deleteFile();
    }
}
#endif

TEST (HostileNumbers, WholeNumbersFromOutsideNeverOverflow)
{
    struct Case
    {
        juce::var value;
        int expected;
    };

    const Case cases[] {
        { 1200, 1200 },
        { "1200", 1200 },
        { " 900 ", 900 },
        { "1300px", 1300 },
        { "-5", -5 },
        { "99999999999999999999", 7 },
        { "2147483648", 7 },
        { "", 7 },
        { "wide", 7 },
        { juce::var(), 7 },
        { 1.5e300, 7 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NumberText::readWholeNumber (c.value, 7), c.expected) << c.value.toString();
}
