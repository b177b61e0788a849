// Damaged and crafted input from outside: state blobs as a host hands them
// back from a session file, and the per-user settings file. The guard in
// front of the framework's XML parser is tested on its own first, then
// through the processor's restore and the editor's settings path.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/XmlGuard.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
const XmlGuard::Limits testLimits { 4096, 4, 4 };

bool accepts (const std::string& text)
{
    // An exact-size heap copy, so that reading one byte too far shows up
    // under AddressSanitizer.
    const std::unique_ptr<char[]> copy (new char[text.size() + 1]);
    std::memcpy (copy.get(), text.data(), text.size());
    return XmlGuard::isAcceptable (copy.get(), text.size(), testLimits);
}

std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

const std::string savedState =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMETERS editorWidth=\"1200\" editorHeight=\"900\">"
    "<PARAM id=\"manualBpm\" value=\"140.0\"/><PARAM id=\"useHost\" value=\"0.0\"/></PARAMETERS>";

const std::string savedSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                  "  <VALUE name=\"editorWidth\" val=\"1200\"/>\n"
                                  "  <VALUE name=\"editorHeight\" val=\"900\"/>\n</PROPERTIES>\n";
} // namespace

TEST (XmlGuard, AcceptsWhatThePlugInWritesAndPlainXml)
{
    const std::string cases[] {
        savedState,
        savedSettings,
        "<a/>",
        "  <a b='1' c = \"2\">text &amp; &lt;&gt;&quot;&apos; &#65;&#x1F600;</a>  ",
        "<a>caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5</a>",
        "<?xml version=\"1.0\"?>\r\n<a>\r\n\t<b/>\r\n</a>",
        nested (4),
    };

    for (const auto& text : cases)
        EXPECT_TRUE (accepts (text)) << text;
}

TEST (XmlGuard, RefusesEverythingElse)
{
    const std::string cases[] {
        "",
        "   ",
        "text",
        "<PARAMETERS><?x?>a</PARAMETERS>", // the parser never returns on this one
        "<a><!-- comment --></a>",
        "<!DOCTYPE a [<!ENTITY e \"<a/>\">]><a>&e;</a>",
        "<a><![CDATA[x]]></a>",
        "<a>&unknown;</a>",
        "<a>&amp</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#x110000;</a>",
        "<a>&#12345678;</a>",
        "<a>&#;</a>",
        "<a b=\"1\" b=\"2\"/>",
        "<a b=\"1\"c=\"2\"/>",
        "<a b=1/>",
        "<a b=\"<\"/>",
        "<a b=\"1/>",
        "<a b c d e/>",
        "<a b=\"\" c=\"\" d=\"\" e=\"\" f=\"\"/>", // more attributes than the limit
        "<a></b>",
        "<a>",
        "<a></a><b/>",
        "<a/>trailing",
        "< a/>",
        "<1a/>",
        "<a/ >",
        "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>",
        "<?xml version=\"1.0\"",
        "<?xmlfoo?><a/>",
        std::string ("<a>\0</a>", 8),
        "<a>\x01</a>",
        "<a>\xc3</a>", // truncated sequence
        "<a>\xc0\xaf</a>", // overlong
        "<a>\xed\xa0\x80</a>", // surrogate
        "<a>\xf4\x90\x80\x80</a>", // above U+10FFFF
        "<a>\xff</a>",
        "<a>\xc3", // truncated at the very end of the input
        nested (5), // one level deeper than the limit
        "<a>" + std::string (5000, 'x') + "</a>", // larger than the limit
    };

    for (const auto& text : cases)
        EXPECT_FALSE (accepts (text)) << text;
}

TEST (XmlGuard, RefusesEveryTruncationOfAGoodDocument)
{
    const XmlGuard::Limits limits { 4096, 16, 32 };

    for (size_t length = 0; length < savedState.size(); ++length)
    {
        const std::unique_ptr<char[]> prefix (new char[length + 1]);
        std::memcpy (prefix.get(), savedState.data(), length);
        EXPECT_FALSE (XmlGuard::isAcceptable (prefix.get(), length, limits)) << length;
    }

    EXPECT_NE (XmlGuard::parse (savedState.data(), savedState.size(), limits), nullptr);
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

juce::MemoryBlock wrapped (const std::string& xml)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xml.size()));
    out.write (xml.data(), xml.size());
    out.writeByte (0);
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

    ZentharCalculatorAudioProcessor processor;
};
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
        { "duplicate attribute", wrapped (parametersWith ("<PARAM id=\"manualBpm\" value=\"60\" value=\"70\"/>")) },
        { "invalid UTF-8", wrapped (parametersWith ("<PARAM id=\"manualBpm\" value=\"60\"/>\xff")) },
        { "comment", wrapped (parametersWith ("<!-- --><PARAM id=\"manualBpm\" value=\"60\"/>")) },
        { "DOCTYPE with an entity",
          wrapped ("<!DOCTYPE PARAMETERS [<!ENTITY p \"<PARAM id='manualBpm' value='60'/>\">]>" + parametersWith ("&p;")) },
        { "CDATA", wrapped (parametersWith ("<![CDATA[<PARAM id=\"manualBpm\" value=\"60\"/>]]>")) },
        { "100,000 levels deep", wrapped ("<PARAMETERS>" + nested (100000) + "</PARAMETERS>") },
        { "16 MiB", wrapped (parametersWith ("<PARAM id=\"manualBpm\" value=\"60\"/>" + std::string (16 << 20, ' '))) },
        { "random bytes", [] {
             juce::Random random (42);
             juce::MemoryOutputStream out;
             out.writeInt (0x21324356);
             out.writeInt (4096);
             for (int i = 0; i < 4096; ++i)
                 out.writeByte (static_cast<char> (random.nextInt (256)));
             return out.getMemoryBlock();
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
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.children);
        setReal ("useHost", 0.0f);
        setReal ("manualBpm", 140.0f);

        restore (wrapped (parametersWith (c.children)));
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

//==============================================================================
namespace
{
using Editor = ZentharCalculatorAudioProcessorEditor;

juce::File settingsFile()
{
    return Editor::settingsFileOptions().getDefaultFile();
}

class HostileSettingsFile : public testing::Test
{
protected:
    HostileSettingsFile()
    {
        settingsFile().deleteFile();
        settingsFile().getParentDirectory().createDirectory();
    }

    ~HostileSettingsFile() override { settingsFile().deleteFile(); }

    static void write (const std::string& content)
    {
        settingsFile().deleteFile();
        juce::FileOutputStream out (settingsFile());
        ASSERT_TRUE (out.openedOk());
        out.write (content.data(), content.size());
    }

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
        juce::PropertiesFile reread (Editor::settingsFileOptions());
        return { reread.getIntValue ("editorWidth"), reread.getIntValue ("editorHeight") };
    }
};

std::string manyKeys (int count)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
    for (int i = 0; i < count; ++i)
        text += "  <VALUE name=\"key" + std::to_string (i) + "\" val=\"1\"/>\n";
    return text + "</PROPERTIES>\n";
}
} // namespace

TEST_F (HostileSettingsFile, AnUnsafeFileGivesTheDefaultsAndIsReplacedOnTheFirstSave)
{
    const std::pair<const char*, std::string> cases[] {
        { "processing instruction then text", "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1300\"/><?x?>a</PROPERTIES>" },
        { "200,000 levels deep", "<PROPERTIES>" + nested (200000) + "</PROPERTIES>" },
        { "40,000 keys", manyKeys (40000) },
        { "50 MB", savedSettings + std::string (50'000'000, ' ') },
        { "invalid UTF-8", "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1300\xc3\"/></PROPERTIES>" },
        { "framework's binary format", std::string ("PROP\x02\0\0\0", 8) + std::string (64, 'x') },
        { "compressed binary format", std::string ("CPRP\x1f\x8b\x08\0", 8) + std::string (64, '\xff') },
        { "duplicate attribute", "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1300\" val=\"1400\"/></PROPERTIES>" },
    };

    for (const auto& [what, content] : cases)
    {
        SCOPED_TRACE (what);
        write (content);
        EXPECT_EQ (openAndCloseSize(), juce::Point<int> (1180, 860));

        resizeOnScreen ({ 1234, 765 });
        EXPECT_LT (settingsFile().getSize(), 1024);
        EXPECT_EQ (sizeInFile(), juce::Point<int> (1234, 765));
    }
}

TEST_F (HostileSettingsFile, AGoodFileIsReadAndNeverRewrittenWhenTheSizeStays)
{
    write (savedSettings);
    const auto written = settingsFile().getLastModificationTime();
    juce::Thread::sleep (20);

    EXPECT_EQ (openAndCloseSize(), juce::Point<int> (1200, 900));
    EXPECT_EQ (settingsFile().loadFileAsString().toStdString(), savedSettings);
    EXPECT_EQ (settingsFile().getLastModificationTime(), written);
}

#if JUCE_LINUX || JUCE_MAC
TEST_F (HostileSettingsFile, ANamedPipeInItsPlaceDoesNotBlockTheEditor)
{
    ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (openAndCloseSize(), juce::Point<int> (1180, 860));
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
        EXPECT_EQ (ZentharCalculatorAudioProcessor::readWholeNumber (c.value, 7), c.expected) << c.value.toString();
}
