/*
 * Checks what the processor writes as its state and what it does with good, damaged and foreign
 * state. Most tests build XML text, wrap it in the binary form hosts store, pass it to
 * setStateInformation() and then read the raw parameter values. The fixture starts with both
 * parameters away from their defaults, so a refused blob can be told from one that resets them.
 * Saving is checked byte by byte and by restoring into a second processor.
 */
#include "processor/PluginProcessor.h"
#include "support/ProcessorDriver.h"
#include "support/StateBlob.h"

#include <gtest/gtest.h>

namespace
{
// A given length is passed on to wrapStateText(), for tests whose header must disagree with the
// text.
juce::MemoryBlock blobWithXml (const juce::String& xml, std::optional<int> storedLength = std::nullopt)
{
    return wrapStateText (xml.toStdString(), storedLength);
}

// The children are inserted as they stand, without escaping, so a test can pass broken markup on
// purpose.
juce::String document (const juce::String& tag, const juce::String& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tag + ">" + children + "</" + tag + ">";
}

/** A processor whose parameters the test has moved away from the defaults. */
struct SessionState : public testing::Test
{
    SessionState()
    {
        setParameter (processor, "useHost", 0.0f);
        setParameter (processor, "manualBpm", 140.0f);
    }

    // Takes the processor as an argument, so it can read a second instance too. The value is in
    // real units, not 0 to 1. The id must exist, since the pointer is used without a check.
    static float real (ZentharCalculatorAudioProcessor& p, const char* id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }

    void restore (const juce::MemoryBlock& blob)
    {
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    }

    // Expects the values set in the constructor, so the two have to be changed together.
    void expectUnchanged()
    {
        EXPECT_FLOAT_EQ (real (processor, "useHost"), 0.0f);
        EXPECT_FLOAT_EQ (real (processor, "manualBpm"), 140.0f);
    }

    ZentharCalculatorAudioProcessor processor;
};
}

TEST (StateBlob, FreshInstanceWritesTheFrameworkWrapperAroundParameters)
{
    ZentharCalculatorAudioProcessor processor;
    juce::MemoryBlock blob;
    blob.append ("stale bytes that must be replaced", 33);
    processor.getStateInformation (blob);

    // The wrapper costs 9 bytes: a four-byte marker, a four-byte length and a closing zero. The
    // check is fatal because the reads below rely on the header being there.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length covers the text alone, low byte first: a blob of 109 bytes stores 100.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const juce::String xml (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), blob.getSize() - 9);
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (xml.containsChar ('\n'));

    const auto element = juce::parseXML (xml);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "PARAMETERS");
    EXPECT_EQ (element->getNumAttributes(), 0);
    ASSERT_EQ (element->getNumChildElements(), 2);
    // The children come in the opposite order to the processor's parameter list, where useHost is
    // first.
    EXPECT_EQ (element->getChildElement (0)->getStringAttribute ("id"), "manualBpm");
    EXPECT_EQ (element->getChildElement (0)->getDoubleAttribute ("value"), 120.0);
    EXPECT_EQ (element->getChildElement (1)->getStringAttribute ("id"), "useHost");
    EXPECT_EQ (element->getChildElement (1)->getDoubleAttribute ("value"), 1.0);
}

TEST_F (SessionState, RoundTripsIntoAFreshInstanceWithTheEditorSize)
{
    // The editor size is stored as properties of the state's root and not as parameters, so it has
    // to survive the trip separately.
    processor.parameters.state.setProperty ("editorWidth", 1200, nullptr);
    processor.parameters.state.setProperty ("editorHeight", 900, nullptr);

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    // Starts from the defaults of 1 and 120, so 0 and 140 can only have come from the blob.
    ZentharCalculatorAudioProcessor fresh;
    fresh.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_FLOAT_EQ (real (fresh, "useHost"), 0.0f);
    EXPECT_FLOAT_EQ (real (fresh, "manualBpm"), 140.0f);
    EXPECT_EQ (static_cast<int> (fresh.parameters.state.getProperty ("editorWidth")), 1200);
    EXPECT_EQ (static_cast<int> (fresh.parameters.state.getProperty ("editorHeight")), 900);

    // Restoring one's own state changes nothing.
    restore (blob);
    expectUnchanged();
}

TEST_F (SessionState, IgnoresBlobsItCannotRead)
{
    juce::MemoryBlock valid;
    ZentharCalculatorAudioProcessor other;
    // This blob carries the defaults, which differ from the fixture's values, so a damaged copy
    // that was accepted would show.
    other.getStateInformation (valid);

    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 0x57;

    // A complete header with no text behind it.
    juce::MemoryBlock eightBytes (valid.getData(), 8);

    // After the damaged headers come a stored length of 0 before good XML, plain text, a tag that
    // is cut off, and two foreign roots. "PARAMETERSX" shows that the whole name has to match and
    // not just its beginning.
    const juce::MemoryBlock cases[] {
        {},
        eightBytes,
        wrongMagic,
        blobWithXml (document ("PARAMETERS", "<PARAM id=\"manualBpm\" value=\"60\"/>"), 0),
        blobWithXml ("this is not xml at all"),
        blobWithXml (document ("PARAMETERS", "<PARAM id=\"manualBpm\" value=\"60\"/")),
        blobWithXml (document ("OtherPluginState", "<PARAM id=\"manualBpm\" value=\"60\"/>")),
        blobWithXml (document ("PARAMETERSX", "<PARAM id=\"manualBpm\" value=\"60\"/>")),
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        restore (cases[i]);
        expectUnchanged();
    }

    processor.setStateInformation (nullptr, 0);
    // The data is good here, so the negative size alone has to cause the refusal.
    processor.setStateInformation (valid.getData(), -1);
    expectUnchanged();
}

TEST_F (SessionState, NegativeStoredLengthIsIgnored)
{
    auto blob = blobWithXml (document ("PARAMETERS", "<PARAM id=\"manualBpm\" value=\"60\"/>"));
    // The length sits in bytes 4 to 7, low byte first, so byte 7 holds its sign bit.
    static_cast<juce::uint8*> (blob.getData())[7] = 0x80; // length now reads as negative
    restore (blob);
    expectUnchanged();
}

TEST_F (SessionState, RestoreClampsSnapsAndKeepsWhatIsMissing)
{
    struct Case
    {
        const char* children;
        float useHost, manualBpm;
    };

    // Values outside the range are clamped, and 97.3456 snaps to the 0.01 step as 97.35. An entry
    // without a value falls back to the default, which is on for the switch, whereas a parameter
    // with no entry keeps its current value. Unknown ids and elements change nothing.
    const Case cases[] {
        { "<PARAM id=\"manualBpm\" value=\"500\"/>", 0.0f, 300.0f },
        { "<PARAM id=\"manualBpm\" value=\"10\"/>", 0.0f, 20.0f },
        { "<PARAM id=\"manualBpm\" value=\"97.3456\"/>", 0.0f, 97.35f },
        { "<PARAM id=\"useHost\"/>", 1.0f, 140.0f },
        { "<PARAM id=\"useHost\" value=\"1\"/>", 1.0f, 140.0f },
        { "<PARAM id=\"somethingElse\" value=\"3\"/><OTHER/>", 0.0f, 140.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.children);
        // Reset for each row, because a restore keeps what it does not mention and the previous
        // row would carry over.
        setParameter (processor, "useHost", 0.0f);
        setParameter (processor, "manualBpm", 140.0f);

        restore (blobWithXml (document ("PARAMETERS", c.children)));
        EXPECT_FLOAT_EQ (real (processor, "useHost"), c.useHost);
        // The tolerance allows for float rounding yet is well below the step: an unsnapped 97.3456
        // would be off by 0.0044 and fail.
        EXPECT_NEAR (real (processor, "manualBpm"), c.manualBpm, 1.0e-4);
    }
}

TEST_F (SessionState, LowerCaseRootIsAcceptedAndKept)
{
    // The root's name is matched without regard to case, and the restored tree replaces the state
    // with its name included, so the next save writes the lower-case form.
    restore (blobWithXml (document ("parameters", "<PARAM id=\"manualBpm\" value=\"90\"/>")));
    EXPECT_FLOAT_EQ (real (processor, "manualBpm"), 90.0f);

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "parameters");
}

TEST_F (SessionState, StoredLengthBeyondTheDataReadsWhatIsThere)
{
    const auto xml = document ("PARAMETERS", "<PARAM id=\"manualBpm\" value=\"75\"/>");
    // The header claims 1000 bytes more than the text has, so the read has to be limited by the
    // size of the data.
    auto blob = blobWithXml (xml, static_cast<int> (xml.getNumBytesAsUTF8()) + 1000);
    restore (blob);
    EXPECT_FLOAT_EQ (real (processor, "manualBpm"), 75.0f);
}

TEST_F (SessionState, RestoreLeavesTheCapturedHostTempoAlone)
{
    runBlockAtTempo (processor, 93.5);

    // Turns the switch on, which the fixture had turned off; otherwise the manual 140 would be
    // returned and the capture would stay out of sight.
    restore (blobWithXml (document ("PARAMETERS", "<PARAM id=\"useHost\" value=\"1\"/>")));
    EXPECT_DOUBLE_EQ (processor.getEffectiveBpm(), 93.5);
}
