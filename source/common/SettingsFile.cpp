// The per-user settings file: reading what lies at its path without trusting
// it, and saving, with a copy kept first of a file that could not be used.
// What the file system may do at the path is decided in RegularFile.

#include "SettingsFile.h"

#include "OutsideXml.h"
#include "RegularFile.h"

#include <map>
#include <unordered_map>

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

/** A name as a lookup of the values finds it: folded to lower case when
    the keys' case is ignored, as the framework's addMap folds it. */
juce::String lookupKey (const juce::String& name, bool ignoreCaseOfKeys)
{
    return ignoreCaseOfKeys ? name.toLowerCase() : name;
}

/** Whether two sets of values hold the same names with the same values, in
    any order; in time linear in their size. */
bool sameValues (const juce::StringPairArray& a, const juce::StringPairArray& b)
{
    if (a.size() != b.size())
        return false;

    const auto ignoreCase = a.getIgnoresCase();
    std::unordered_map<juce::String, juce::String> inA;

    for (int i = 0; i < a.size(); ++i)
        inA.emplace (lookupKey (a.getAllKeys()[i], ignoreCase), a.getAllValues()[i]);

    for (int i = 0; i < b.size(); ++i)
    {
        const auto match = inA.find (lookupKey (b.getAllKeys()[i], ignoreCase));

        if (match == inA.end() || match->second != b.getAllValues()[i])
            return false;
    }

    return true;
}

/** The folders a save makes on the way to its file: removed again, each
    only while it is still an empty folder, unless the save went through. */
class MadeFolders
{
public:
    explicit MadeFolders (const juce::File& folder)
    {
        for (auto f = folder; ! f.exists() && ! f.isSymbolicLink() && f != f.getParentDirectory(); f = f.getParentDirectory())
            made.add (f);

        there = folder.createDirectory().wasOk();
    }

    ~MadeFolders()
    {
        if (kept)
            return;

        for (const auto& folder : made)
            if (folder.isDirectory() && ! folder.isSymbolicLink())
                folder.deleteFile();
    }

    bool isThere() const { return there; }
    void keep() { kept = true; }

private:
    /** Deepest first. */
    juce::Array<juce::File> made;
    bool there = false, kept = false;

    JUCE_DECLARE_NON_COPYABLE (MadeFolders)
};
} // namespace

//==============================================================================
SettingsFile::SettingsFile (const juce::PropertiesFile::Options& fileOptions, juce::int64 maxBytesToRead, ValueCheck valueCheck)
    : PropertySet (fileOptions.ignoreCaseOfKeyNames)
    , options (fileOptions)
    , file (fileOptions.getDefaultFile())
    , maxBytes (maxBytesToRead)
    , check (std::move (valueCheck))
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

std::optional<SettingsFile::Values> SettingsFile::readValues (const void* data, std::size_t numBytes, juce::int64 maxBytes, bool ignoreCaseOfKeys, const ValueCheck& check)
{
    const OutsideXml::Limits limits { static_cast<std::size_t> (maxBytes), maxDepth, maxAttributesPerElement };
    const auto xml = OutsideXml::parse (data, numBytes, limits);

    if (xml == nullptr || ! xml->hasTagName (fileTag))
        return std::nullopt;

    Values read { juce::StringPairArray (ignoreCaseOfKeys), true };

    // Each name's value found by its key, not by a search of those read so
    // far (nor handed over by the framework's set, which searches too): the
    // time grows with the number of values, never with its square. The
    // name is kept as it was first written, as the framework keeps it.
    std::unordered_map<juce::String, std::pair<juce::String, juce::String>> byKey;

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
        const auto key = lookupKey (name, ignoreCaseOfKeys);
        const auto value = valueOf (*element, limits);

        if (value.has_value() && (! check || check (name, *value)))
        {
            const auto [entry, added] = byKey.try_emplace (key, name, *value);

            if (! added)
                entry->second.second = *value;
        }
        else
        {
            byKey.erase (key);
            read.whole = false;
        }
    }

    std::map<juce::String, juce::String> values;

    for (auto& [key, nameAndValue] : byKey)
        values.emplace (std::move (nameAndValue.first), std::move (nameAndValue.second));

    read.values.addMap (values);
    return read;
}

std::optional<juce::String> SettingsFile::textToSave (const juce::StringPairArray& values, juce::int64 maxBytes, const ValueCheck& check)
{
    // As the framework's createXml writes the values, but each element put
    // in front of those after it, which costs the same however many there
    // are (appending walks the list).
    juce::XmlElement xml (fileTag);

    for (auto i = values.size(); --i >= 0;)
    {
        auto element = std::make_unique<juce::XmlElement> (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);
        element->setAttribute (valueAttribute, values.getAllValues()[i]);
        xml.prependChildElement (element.release());
    }

    const auto text = xml.toString();
    const auto reread = readValues (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxBytes, values.getIgnoresCase(), check);

    if (! reread.has_value() || ! reread->whole || ! sameValues (reread->values, values))
        return std::nullopt;

    return text;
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

    const auto values = readValues (bytes->getData(), bytes->getSize(), maxBytes, options.ignoreCaseOfKeyNames, check);
    found = values.has_value() && values->whole ? Found::usable : Found::toKeepThenReplace;

    if (found == Found::toKeepThenReplace)
        bytesToKeep = std::move (*bytes);

    if (! values.has_value())
        return;

    // Straight into the values: reading is not a change to save.
    const juce::ScopedLock valuesLock (getLock());
    getAllProperties() = values->values;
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

    // Only what the next session reads is written. The text itself is read
    // back, rather than a size worked out beforehand: values kept from the
    // file may come out longer than they went in (the framework's writer
    // writes characters as references), and the owner's check applies too.
    std::optional<juce::String> text;
    {
        const juce::ScopedLock valuesLock (getLock());
        text = textToSave (getAllProperties(), maxBytes, check);
    }

    if (! text.has_value())
        return false;

    std::optional<MadeFolders> madeFolders;

    if (resolved.kind == Kind::missing && ! madeFolders.emplace (file.getParentDirectory()).isThere())
        return false;

    // The new file is whole on the disk, and the old one's bytes kept where
    // they must be, before anything at the path moves.
    const auto permissions = resolved.kind == Kind::regular ? std::optional<unsigned> (resolved.permissions) : std::nullopt;
    RegularFile::Replacement replacement (resolved.path, text->toRawUTF8(), text->getNumBytesAsUTF8(), permissions);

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

    if (madeFolders.has_value())
        madeFolders->keep();

    needsWriting = false;
    return true;
}
