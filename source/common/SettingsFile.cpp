// The per-user settings file: reading what lies at its path without trusting
// it, and saving, with a copy kept first of a file that could not be used.
// What the file system may do at the path is decided in RegularFile.

#include "SettingsFile.h"

#include "OutsideXml.h"
#include "RegularFile.h"

namespace
{
// The framework's properties format, which the file keeps.
const juce::String fileTag ("PROPERTIES"), valueTag ("VALUE"), nameAttribute ("name"), valueAttribute ("val");

// The framework's format is two levels deep; a value may hold an element.
constexpr int maxDepth = 8;
constexpr int maxAttributesPerElement = 16;

/** Whether an element, or one inside it, holds both text and elements. */
bool mixesTextAndElements (const juce::XmlElement& element)
{
    bool text = false, elements = false;

    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            text = true;
            continue;
        }

        elements = true;

        if (mixesTextAndElements (*child))
            return true;
    }

    return text && elements;
}

/** An XML value as the framework writes one (PropertySet::setValue): on one
    line, without a header. Nothing for XML that mixes text and elements,
    which the framework's single-line writer cannot write: after a text node
    it reaches for a line ending it does not have (a null pointer). */
std::optional<juce::String> singleLineText (const juce::XmlElement& element)
{
    if (mixesTextAndElements (element))
        return std::nullopt;

    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

/** A value written by setValue (key, xml) holds XML, which the framework's
    getXmlValue would hand to its own parser: only what the outside-XML
    reader accepts is kept, as the text the framework writes for it. */
std::optional<juce::String> checkedValue (const juce::String& value, const OutsideXml::Limits& limits)
{
    if (! value.trimStart().startsWithChar ('<'))
        return value;

    const auto xml = OutsideXml::parse (value.toRawUTF8(), value.getNumBytesAsUTF8(), limits);
    return xml != nullptr ? singleLineText (*xml) : std::nullopt;
}

/** The value a VALUE element holds, taken as the framework's reader takes
    it: its first child (an element, or text) as the single-line writer
    writes it, or else its "val" attribute (empty when it has none),
    checked. Nothing when what it holds is refused. */
std::optional<juce::String> valueOf (const juce::XmlElement& element, const OutsideXml::Limits& limits)
{
    if (const auto* child = element.getFirstChildElement())
        return singleLineText (*child);

    return checkedValue (element.getStringAttribute (valueAttribute), limits);
}
} // namespace

//==============================================================================
SettingsFile::SettingsFile (const juce::PropertiesFile::Options& fileOptions, juce::int64 maxBytesToRead)
    : PropertySet (fileOptions.ignoreCaseOfKeyNames)
    , options (fileOptions)
    , file (fileOptions.getDefaultFile())
    , maxBytes (maxBytesToRead)
{
    // Binary formats are not written here; the caller asked for something
    // this class does not do.
    jassert (options.storageFormat == juce::PropertiesFile::storeAsXML);

    if (options.storageFormat == juce::PropertiesFile::storeAsXML)
        read();
    else
        found = Found::leftAlone;
}

SettingsFile::~SettingsFile()
{
    stopTimer();
    saveIfNeeded();
}

bool SettingsFile::saveIfNeeded()
{
    return ! needsWriting || save();
}

void SettingsFile::propertyChanged()
{
    needsWriting = true;

    if (options.millisecondsBeforeSaving > 0)
        startTimer (options.millisecondsBeforeSaving);
    else if (options.millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

void SettingsFile::timerCallback()
{
    stopTimer();
    saveIfNeeded();
}

std::optional<SettingsFile::Values> SettingsFile::readValues (const void* data, std::size_t numBytes, juce::int64 maxBytes, bool ignoreCaseOfKeys)
{
    const OutsideXml::Limits limits { static_cast<std::size_t> (maxBytes), maxDepth, maxAttributesPerElement };
    const auto xml = OutsideXml::parse (data, numBytes, limits);

    if (xml == nullptr || ! xml->hasTagName (fileTag))
        return std::nullopt;

    Values read { juce::StringPairArray (ignoreCaseOfKeys), true };

    for (const auto* element : xml->getChildIterator())
    {
        // Anything but a named VALUE is passed over, as the framework passes
        // it over, and a save would not write it back.
        const auto name = element->hasTagName (valueTag) ? element->getStringAttribute (nameAttribute) : juce::String();

        if (name.isEmpty())
        {
            read.whole = false;
            continue;
        }

        // The last value of a name counts, as the framework reads it; a value
        // that is refused takes the name with it.
        if (const auto value = valueOf (*element, limits))
        {
            read.values.set (name, *value);
        }
        else
        {
            read.values.remove (juce::StringRef (name));
            read.whole = false;
        }
    }

    return read;
}

std::unique_ptr<juce::InterProcessLock::ScopedLockType> SettingsFile::lockOtherProcesses() const
{
    if (options.processLock == nullptr)
        return {};

    return std::make_unique<juce::InterProcessLock::ScopedLockType> (*options.processLock);
}

void SettingsFile::read()
{
    const auto processLock = lockOtherProcesses();

    // Without the lock, another process may be writing the file.
    if (processLock != nullptr && ! processLock->isLocked())
    {
        found = Found::leftAlone;
        return;
    }

    const auto resolved = RegularFile::resolve (file);

    if (resolved.kind != RegularFile::Resolved::Kind::regular)
    {
        found = resolved.kind == RegularFile::Resolved::Kind::missing ? Found::usable : Found::leftAlone;
        return;
    }

    auto bytes = RegularFile::read (resolved.path, maxBytes);

    if (! bytes.has_value())
    {
        found = Found::leftAlone;
        return;
    }

    const auto values = readValues (bytes->getData(), bytes->getSize(), maxBytes, options.ignoreCaseOfKeyNames);
    found = values.has_value() && values->whole ? Found::usable : Found::toKeepThenReplace;

    if (found == Found::toKeepThenReplace)
        bytesToKeep = std::move (*bytes);

    if (! values.has_value())
        return;

    // Straight into the values: reading is not a change to save.
    const juce::ScopedLock valuesLock (getLock());
    getAllProperties().addArray (values->values);
}

bool SettingsFile::save()
{
    using Kind = RegularFile::Resolved::Kind;

    if (options.doNotSave || found == Found::leftAlone)
        return false;

    const auto processLock = lockOtherProcesses();

    if (processLock != nullptr && ! processLock->isLocked())
        return false;

    // Looked at afresh: the path may lead elsewhere by now. Whatever regular
    // file is there is replaced (the last writer wins), unless its owner
    // made it read-only.
    const auto resolved = RegularFile::resolve (file);

    if (resolved.kind == Kind::notOurs || (resolved.kind == Kind::regular && RegularFile::isReadOnly (resolved.permissions)))
        return false;

    if (resolved.kind == Kind::missing && ! file.getParentDirectory().createDirectory())
        return false;

    juce::String text;
    {
        const juce::ScopedLock valuesLock (getLock());
        text = createXml (fileTag)->toString();
    }

    // The new file is whole on the disk, and the old one's bytes kept where
    // they must be, before anything at the path moves.
    const auto permissions = resolved.kind == Kind::regular ? std::optional<unsigned> (resolved.permissions) : std::nullopt;
    RegularFile::Replacement replacement (resolved.path, text.toRawUTF8(), text.getNumBytesAsUTF8(), permissions);

    if (! replacement.isWritten())
        return false;

    if (found == Found::toKeepThenReplace)
    {
        if (! RegularFile::keepCopy (resolved.path, bytesToKeep.getData(), bytesToKeep.getSize()))
            return false;

        found = Found::usable;
        bytesToKeep.reset();
    }

    if (! replacement.moveOntoPath())
        return false;

    needsWriting = false;
    return true;
}
